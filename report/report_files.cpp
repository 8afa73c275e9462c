/*
 * Counts the reports under way, so that the one whose leaving finds a count of 1 knows it was the
 * last.
 */
#include "report_files.h"

#include <atomic>
#include <cstddef>

namespace histogram {

namespace {

platform::Lock tableLock;
std::atomic<std::size_t> reportsUnderWay{0};

}  // namespace

void joinReportBurst() noexcept { reportsUnderWay.fetch_add(1, std::memory_order_acq_rel); }

bool leaveReportBurst() noexcept { return reportsUnderWay.fetch_sub(1, std::memory_order_acq_rel) == 1; }

platform::Lock& drivesTableLock() { return tableLock; }

}  // namespace histogram
