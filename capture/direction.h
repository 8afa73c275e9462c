// The direction of a command, as every stage names it: a read or a write, or all commands together
// where the report takes both as one.
#pragma once

#include <cstdint>

namespace histogram {

// Writes and Reads index a drive's two histograms: a command's read flag (true for a read) is its
// side's index, so the per-command path finds its bins with one load and no jump.
enum class Direction : unsigned { Writes = 0, Reads = 1, All = 2 };

constexpr Direction directionOf(bool isRead) { return static_cast<Direction>(static_cast<unsigned>(isRead)); }

// The index of a side's bins and long times; Reads or Writes only.
constexpr unsigned sideIndex(Direction side) { return static_cast<unsigned>(side); }

// Whether the commands of `which` include those of the side `side`.
constexpr bool includes(Direction which, Direction side) { return which == Direction::All || which == side; }

// Commands of each side.
struct DirectionCounts {
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
  std::uint64_t total() const { return reads + writes; }
  std::uint64_t of(Direction which) const {
    return which == Direction::Reads ? reads : which == Direction::Writes ? writes : total();
  }
};

}  // namespace histogram
