// All drives share one data file and one plot file. Whatever opens them for writing, a test start's
// probe as much as a test end's report, holds this process-wide lock, so that one drive's report is
// written whole before another drive truncates or rewrites the files.
#pragma once

#include "platform/lock.h"

namespace histogram {

platform::Lock& reportFilesLock();

}  // namespace histogram
