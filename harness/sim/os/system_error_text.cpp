#include "sim/os/system_error_text.h"

namespace sim {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string withInsertsFilled(const std::string& text, const std::string& subject) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size() || !isDigit(text[i + 1]) || text[i + 1] == '0') {
      out += text[i];
      continue;
    }
    std::size_t end = i + 2;
    if (end < text.size() && isDigit(text[end])) ++end;
    if (end < text.size() && text[end] == '!') {
      const std::size_t close = text.find('!', end + 1);
      if (close != std::string::npos) end = close + 1;
    }
    out += subject;
    i = end - 1;
  }
  return out;
}

}  // namespace sim
