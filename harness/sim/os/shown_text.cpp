#include "shown_text.h"

namespace sim {

std::string shownText(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += digits[byte >> 4];
    shown += digits[byte & 0xF];
  }
  return shown;
}

void printLine(std::FILE* stream, const std::string& line) {
  const std::string shown = shownText(line) + "\n";
  std::fputs(shown.c_str(), stream);
}

}  // namespace sim
