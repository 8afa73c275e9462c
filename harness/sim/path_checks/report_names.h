// Where the PNGs that trelvane-sim draws of a report go beside --png. The names of the files the
// agent's report of each drive will write come from the rule the agent follows (rules/drive_files.h);
// after the test the agent's messages name what it wrote, and they decide.
#pragma once

#include <string>

namespace sim {

// Where the exceedance plot is drawn beside the PNG: its name without ".png", then ".exceedance.png".
std::string exceedancePngPath(const std::string& pngPath);

// Where the timeline is drawn beside the PNG: its name without ".png", then ".timeline.png".
std::string timelinePngPath(const std::string& pngPath);

}  // namespace sim
