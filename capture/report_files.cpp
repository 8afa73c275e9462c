#include "report_files.h"

namespace histogram {

std::mutex& reportFilesLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace histogram
