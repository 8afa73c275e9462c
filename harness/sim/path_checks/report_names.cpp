#include "sim/path_checks/report_names.h"

namespace sim {

namespace {

// The PNG's name without ".png", then `ending`.
std::string pngBeside(const std::string& pngPath, const char* ending) {
  const bool named = pngPath.size() > 4 && pngPath.compare(pngPath.size() - 4, 4, ".png") == 0;
  return (named ? pngPath.substr(0, pngPath.size() - 4) : pngPath) + ending;
}

}  // namespace

std::string exceedancePngPath(const std::string& pngPath) { return pngBeside(pngPath, ".exceedance.png"); }

std::string timelinePngPath(const std::string& pngPath) { return pngBeside(pngPath, ".timeline.png"); }

}  // namespace sim
