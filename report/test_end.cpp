#include "test_end.h"

namespace histogram {

void onTestEnd(trelvane::DriveContext*, HistogramConfig*, DriveTiming*, int) noexcept {}

}  // namespace histogram
