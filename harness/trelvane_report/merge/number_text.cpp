/*
 * Turns numbers into text with std::to_chars, and nanoseconds into milliseconds by integer
 * division alone.
 */
#include "number_text.h"

#include <charconv>

namespace trelvane_report {

std::string numberText(double value) {
  char digits[64];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

std::string fixedText(double value, int decimals) {
  // The largest double has 309 digits before the point: with sign and point, 89 decimals still
  // fit.
  char digits[400];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  std::string text(digits, written.ptr);
  // No "-0.000000": a difference that rounds to nothing is nothing.
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

std::string msOfNs(std::uint64_t ns) {
  // Padded to six digits: 1000042 ns splits into 1 and 42, giving 1.000042.
  std::string fraction = std::to_string(ns % 1000000);
  return std::to_string(ns / 1000000) + "." + std::string(6 - fraction.size(), '0') + fraction;
}

}  // namespace trelvane_report
