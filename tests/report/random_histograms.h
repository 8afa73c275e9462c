// Random histograms of many shapes, for checking the report's view against the plain passes.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture/drive_timing.h"
#include "support/hand_made_record.h"

struct RandomHistogram : HandMadeRecord {
  std::vector<std::uint64_t>& reads;
  std::vector<std::uint64_t>& writes;
  std::string shape;

  // Shape `kind` (any number; it cycles through the shapes) over `binCount` bins.
  RandomHistogram(std::uint32_t binCount, unsigned kind, std::mt19937_64& random)
      : HandMadeRecord(BinCount{binCount}), reads(readBins), writes(writeBins) {
    const auto anyBin = [&] { return static_cast<std::uint32_t>(random() % binCount); };
    const auto count = [&] { return 1 + random() % 1000; };
    switch (kind % 8) {
      case 0:
        shape = "empty";
        break;
      case 1:  // one bin, often at an edge of a block of 64 or of the range
        shape = "one bin";
        reads[std::vector<std::uint32_t>{0, 63, 64, binCount - 1, anyBin()}[random() % 5] % binCount] = count();
        break;
      case 2:
        shape = "dense";
        for (std::uint32_t b = 0; b < binCount; ++b) {
          reads[b] = random() % 4;
          writes[b] = random() % 2;
        }
        break;
      case 3: {
        shape = "sparse";
        const std::uint64_t k = 1 + random() % (binCount < 3000 ? binCount : 3000);
        for (std::uint64_t i = 0; i < k; ++i) (random() % 2 ? reads : writes)[anyBin()] = count();
        break;
      }
      case 4: {
        shape = "runs";
        for (int run = 0; run < 1 + static_cast<int>(random() % 20); ++run) {
          const std::uint32_t first = anyBin();
          const std::uint32_t length = 1 + static_cast<std::uint32_t>(random() % 200);
          for (std::uint32_t b = first; b < binCount && b < first + length; ++b) reads[b] = count();
        }
        break;
      }
      case 5: {
        shape = "evenly spread";
        const std::uint32_t spacing = 1 + static_cast<std::uint32_t>(random() % 5000);
        for (std::uint64_t b = random() % spacing; b < binCount; b += spacing) writes[b] = count();
        break;
      }
      case 6:
        shape = "reads only, no write array";
        for (int i = 0; i < 50; ++i) reads[anyBin()] = count();
        break;
      default:
        shape = "writes only, no read array";
        for (int i = 0; i < 50; ++i) writes[anyBin()] = count();
        break;
    }
    if (kind % 8 == 7) drive.binsOf(histogram::Direction::Reads) = nullptr;
    if (kind % 8 == 6) drive.binsOf(histogram::Direction::Writes) = nullptr;
  }
};
