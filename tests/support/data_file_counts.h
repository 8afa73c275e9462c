// Reading a data file back in the tests: the commands a line counts.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// The counts of a data file line (CR LF or LF): the columns after the time, "." for none.
inline std::uint64_t countsOf(const std::string& line) {
  std::istringstream fields(line);
  std::string time, column;
  fields >> time;
  std::uint64_t sum = 0;
  while (fields >> column) {
    if (column != ".") sum += std::stoull(column);
  }
  return sum;
}
