// A page of this program around its figures: one self-contained HTML file that a browser opens
// from the disk, its content security policy allowing nothing from outside.
#pragma once

#include <string>

namespace trelvane_report {

// `kind` names the script's drawing ("compare" or "lab"); `dataJson` is already fit for a script
// element (jsonForScript).
std::string pageText(const std::string& title, const std::string& kind, const std::string& dataJson);

}  // namespace trelvane_report
