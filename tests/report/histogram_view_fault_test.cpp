// The report's view of the histograms under failing allocations (linked with the failing
// allocator): it makes one allocation, frees it, and throws when it fails, leaving nothing.
#include <gtest/gtest.h>

#include <new>

#include "reliability/failing_allocator.h"
#include "report/model/histogram_view.h"
#include "support/hand_made_record.h"

namespace {

// One binned read and one long time on each side.
struct Record : HandMadeRecord {
  Record() {
    readBins[7] = 1;
    longRead(2500000);
    longWrite(2100000);
  }
};

TEST(HistogramViewAllocationFailure, ItsOneAllocationFailingThrowsAndLeavesNothing) {
  Record r;
  const long before = failing_allocator::liveBlocks();
  failing_allocator::arm(1);
  EXPECT_THROW(histogram::HistogramView view(r.drive), std::bad_alloc);
  failing_allocator::disarm();
  EXPECT_TRUE(failing_allocator::failed());
  EXPECT_EQ(failing_allocator::liveBlocks(), before);
}

TEST(HistogramViewAllocationFailure, ItAllocatesOnceAndFreesIt) {
  Record r;
  const long before = failing_allocator::liveBlocks();
  failing_allocator::arm(2);
  {
    const histogram::HistogramView view(r.drive);
    EXPECT_EQ(view.totals().total(), 3u);
  }
  failing_allocator::disarm();
  EXPECT_FALSE(failing_allocator::failed());
  EXPECT_EQ(failing_allocator::liveBlocks(), before);
}

}  // namespace
