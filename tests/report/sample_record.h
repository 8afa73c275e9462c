// A drive of both directions for the tail files' literal tests.
#pragma once

#include "support/hand_made_record.h"

// Reads at 1.0 (three) and 2.0 ms, writes at 0.5 and 1.5 ms and one of 2.5 s.
struct SampleRecord : HandMadeRecord {
  SampleRecord() {
    readBins[10] = 3;
    readBins[20] = 1;
    writeBins[5] = 1;
    writeBins[15] = 1;
    longWrite(2500000);
  }
};
