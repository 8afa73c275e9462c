#include "sim/command_line/option_values.h"

#include <limits>

#include "shared/decimal.h"

namespace sim {

bool parseWhole(const std::string& text, std::uint64_t maximum, std::uint64_t& value) {
  return standin::parseDecimal(text, maximum, value);
}

bool parseInt(const std::string& text, int& value) {
  const bool negative = !text.empty() && text[0] == '-';
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (!parseWhole(negative ? text.substr(1) : text, limit, magnitude)) return false;
  value = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
  return true;
}

bool parseSize(const std::string& text, std::uint64_t& value) {
  if (text.empty()) return false;
  unsigned shift = 0;
  std::string digits = text;
  switch (text.back()) {
    case 'k':
    case 'K':
      shift = 10;
      break;
    case 'm':
    case 'M':
      shift = 20;
      break;
    case 'g':
    case 'G':
      shift = 30;
      break;
    default:
      break;
  }
  if (shift != 0) digits.pop_back();
  std::uint64_t number = 0;
  if (!parseWhole(digits, std::numeric_limits<std::uint64_t>::max() >> shift, number)) return false;
  value = number << shift;
  return true;
}

bool parseFixed(const std::string& text, unsigned digits, std::uint64_t& value) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if (whole.empty() || (point != std::string::npos && fraction.empty()) || fraction.size() > digits) return false;
  std::uint64_t scale = 1;
  for (unsigned i = 0; i < digits; ++i) scale *= 10;
  std::uint64_t wholeValue = 0, fractionValue = 0;
  if (!parseWhole(whole, std::numeric_limits<std::uint64_t>::max() / scale - 1, wholeValue)) return false;
  if (!fraction.empty() && !parseWhole(fraction, std::numeric_limits<std::uint64_t>::max(), fractionValue)) {
    return false;
  }
  for (std::size_t i = fraction.size(); i < digits; ++i) fractionValue *= 10;
  value = wholeValue * scale + fractionValue;
  return true;
}

}  // namespace sim
