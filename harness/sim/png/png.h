// Draws gnuplot scripts into PNGs with gnuplot, a drawing taking a PNG's place only once whole.
#pragma once

#include <string>
#include <vector>

namespace sim {

// gnuplot's arguments (the program first) that draw `plotPath` into `pngPath`; empty with
// `error` set when a path cannot be handed to gnuplot safely.
std::vector<std::string> pngRenderArguments(const std::string& plotPath, const std::string& pngPath,
                                            std::string& error);

// Draws `plotPath` into `pngPath` with gnuplot and waits for it. gnuplot draws into a new file
// beside `pngPath` (`pngPath` and ".part"), which takes `pngPath`'s place only once gnuplot has
// drawn it and ended well; a failure removes it and leaves `pngPath` as it was. Returns an empty
// text, or what went wrong and what to do.
std::string renderPng(const std::string& plotPath, const std::string& pngPath);

// Removes a PNG image at `path`, which this run did not draw, so that it is not taken for this
// run's; a file there that is no PNG image is left. True when one was removed.
bool removeEarlierPng(const std::string& path);

}  // namespace sim
