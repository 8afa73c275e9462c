// A drive of both directions for the tail files' literal tests.
#pragma once

#include <algorithm>

#include "capture/latency_buckets.h"
#include "support/hand_made_record.h"

// Reads at 1.0 (three) and 2.0 ms, writes at 0.5 and 1.5 ms and one of 2.5 s; exactly, on a counter of
// 1 MHz, reads of 1020, 1050, 1080 and 2010 us and writes of 550, 1520 and 2500000 us.
struct SampleRecord : HandMadeRecord {
  SampleRecord() {
    drive.counterFrequency = 1000000;
    histogram::ExactSums& reads = drive.timeline.sums[histogram::sideIndex(histogram::Direction::Reads)];
    reads.ticks[0] = 1020 + 1050 + 1080 + 2010;
    reads.squares[0] = 1020 * 1020 + 1050 * 1050 + 1080 * 1080 + 2010 * 2010;
    histogram::ExactSums& writes = drive.timeline.sums[histogram::sideIndex(histogram::Direction::Writes)];
    writes.ticks[0] = 550 + 1520 + 2500000;
    writes.squares[0] = 550 * 550 + 1520 * 1520 + 2500000ull * 2500000ull;
    for (const std::uint64_t us : {1020, 1050, 1080, 2010}) fineTime(histogram::Direction::Reads, us);
    for (const std::uint64_t us : {550, 1520, 2500000}) fineTime(histogram::Direction::Writes, us);
    readBins[10] = 3;
    readBins[20] = 1;
    writeBins[5] = 1;
    writeBins[15] = 1;
    longWrite(2500000);
  }

 private:
  // A command in the timeline's test totals: its bucket, and its side's longest.
  void fineTime(histogram::Direction side, std::uint64_t us) {
    histogram::Timeline& t = drive.timeline;
    ++t.testBuckets[histogram::sideIndex(side)][histogram::bucketOfNs(us * 1000)];
    t.testMaxTicks[histogram::sideIndex(side)] = std::max(t.testMaxTicks[histogram::sideIndex(side)], us);
  }
};
