// The one reader of unsigned decimal numbers shared by the host stand-in library and the program
// that plays the host: option values, command-line numbers and trace fields.
#pragma once

#include <cstdint>
#include <string_view>

namespace standin {

// Digits only, no sign, no blank: true with `value` set when `text` is a number of at most
// `maximum`; false and `value` untouched otherwise.
inline bool parseDecimal(std::string_view text, std::uint64_t maximum, std::uint64_t& value) {
  if (text.empty()) return false;
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (number > (maximum - digit) / 10) return false;
    number = number * 10 + digit;
  }
  value = number;
  return true;
}

}  // namespace standin
