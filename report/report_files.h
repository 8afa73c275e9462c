// What the drives' reports share. Each drive's report has files of its own (report_paths.h), which
// only the lock of its data file (platform/report_lock.h) guards, against another run on the same
// path; all drives' reports share the table of the drives, beside drive 1's files. A host mostly
// starts and stops its drives together, so drives end together: each drive joins the burst of
// reports when its report begins and leaves it once its own files are written and its latest
// report kept, and the last to leave writes the drives table (and page) once for all of them, not
// once a drive. No test start and no command waits on any of this.
#pragma once

#include "platform/lock.h"

namespace histogram {

// The burst of reports being written now.
void joinReportBurst() noexcept;
// True for the drive that leaves it empty.
bool leaveReportBurst() noexcept;

// Held while the drives table and page are made and written: one writer at a time, each writing
// what every drive's latest report is when it takes the lock, so that the last writes the newest.
platform::Lock& drivesTableLock();

// How long a report waits for another run's report on the same data file, in milliseconds.
constexpr unsigned kReportLockWaitMs = 10000;

}  // namespace histogram
