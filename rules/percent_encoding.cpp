/*
 * Encodes a name byte by byte without decoding it; linkToFileBeside first cuts the path down to
 * its last name.
 */
#include "rules/percent_encoding.h"

#include <cstring>

namespace rules {

std::string percentEncoded(std::string_view name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (const char character : name) {
    const auto c = static_cast<unsigned char>(character);
    // strchr also finds the terminating zero of its list, so a zero byte is ruled out first and
    // becomes %00.
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      (c != 0 && std::strchr("-_.!~*'()", c) != nullptr);
    if (kept) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0xFu];
    }
  }
  return out;
}

std::string linkToFileBeside(std::string_view path, PlatformStyle style) {
  // For Windows "out\a b.html" gives "a%20b.html"; for Posix the backslash belongs to the name and
  // becomes %5C.
  const std::size_t separator = path.find_last_of(style == PlatformStyle::Windows ? "\\/:" : "/");
  return percentEncoded(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

}  // namespace rules
