#include "png.h"

#include "report/plot_file.h"

namespace sim {

namespace {

bool hasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> pngRenderArguments(const std::string& plotPath, const std::string& pngPath,
                                            std::string& error) {
  // A line break would end gnuplot's command early; no ordinary file name has one.
  if (hasControlCharacter(pngPath)) {
    error = "the PNG path holds a control character (a line break, say); give --png a plain file name";
    return {};
  }
  // gnuplot takes a leading "-" as an option or as standard input.
  const std::string plotArgument = !plotPath.empty() && plotPath[0] == '-' ? "./" + plotPath : plotPath;
  return {"gnuplot", "-e", "set terminal png size 1000,640; set output " + histogram::gnuplotQuoted(pngPath), plotArgument};
}

std::string exceedancePngPath(const std::string& pngPath) {
  const bool named = pngPath.size() > 4 && pngPath.compare(pngPath.size() - 4, 4, ".png") == 0;
  return (named ? pngPath.substr(0, pngPath.size() - 4) : pngPath) + ".exceedance.png";
}

}  // namespace sim
