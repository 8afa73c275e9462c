// Each drive's report has files of its own (report_paths.h), but all drives' reports share the table
// of the drives, beside drive 1's files. Whatever opens a report's file for writing, a test start's
// probe as much as a test end's report, holds this process-wide lock, so that one drive's report is
// written whole before another drive's probe or report truncates or rewrites a file.
#pragma once

#include "platform/lock.h"

namespace histogram {

platform::Lock& reportFilesLock();

}  // namespace histogram
