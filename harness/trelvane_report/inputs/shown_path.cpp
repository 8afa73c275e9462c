/*
 * Passes text through bytewise, escaping control bytes: a newline becomes \x0A.
 */
#include "shown_path.h"

namespace trelvane_report {

std::string shownText(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes would be negative and wrongly escaped.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace trelvane_report
