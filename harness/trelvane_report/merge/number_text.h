// Numbers as this program writes them, in the C locale's form whatever the process's locale:
// std::to_chars, as the agent writes its own.
#pragma once

#include <cstdint>
#include <string>

namespace trelvane_report {

// The shortest text that reads back as `value`.
std::string numberText(double value);
// `decimals` digits after the point.
std::string fixedText(double value, int decimals);
inline std::string countText(std::uint64_t value) { return std::to_string(value); }
// A time in ns as ms with six decimals (exact: a bucket's edge is whole ns).
std::string msOfNs(std::uint64_t ns);

}  // namespace trelvane_report
