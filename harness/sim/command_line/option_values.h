// Numbers from the command line's text, read exactly: no locale, no sign unless asked for, no
// blanks. Each is false when the text is malformed or out of range, and leaves `value` alone then.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Digits only, at most `maximum`.
bool parseWhole(const std::string& text, std::uint64_t maximum, std::uint64_t& value);

// A 32-bit int: digits with an optional leading "-".
bool parseInt(const std::string& text, int& value);

// A size with an optional binary suffix: 4096, 4k, 64M, 1G. False when malformed or too large.
bool parseSize(const std::string& text, std::uint64_t& value);

// A non-negative decimal with at most `digits` decimals, as an integer in units of 10^-digits.
bool parseFixed(const std::string& text, unsigned digits, std::uint64_t& value);

}  // namespace sim
