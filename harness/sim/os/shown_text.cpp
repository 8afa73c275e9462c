#include "shown_text.h"

namespace sim {

void printLine(std::FILE* stream, const std::string& line) {
  const std::string shown = shownText(line) + "\n";
  std::fputs(shown.c_str(), stream);
}

}  // namespace sim
