#include "report_files.h"

namespace histogram {

namespace {

platform::Lock lock;

}  // namespace

platform::Lock& reportFilesLock() { return lock; }

}  // namespace histogram
