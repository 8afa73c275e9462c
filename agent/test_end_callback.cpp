// The test end's callback: the clock no longer watched, then the report, when there is one to write.
#include <exception>
#include <new>

#include "agent/callbacks.h"
#include "report/report_sequence.h"

namespace histogram {

namespace {

// The last word when the report itself failed; the host's log must not throw past here either.
void logFailure(trelvane::DriveContext* context, const char* reason, const char* advice) noexcept {
  try {
    context->eventLog->logf(trelvane::LOG_WARNING, "Could not finish the histogram report: %s; %s", reason, advice);
  } catch (...) {
  }
}

}  // namespace

void onTestEnd(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive, int testStatus) noexcept {
  // No more commands come: the clock's thread stops with the last running test, whatever this
  // one's outcome. The test's end reads the counter itself.
  stopWatchingClock(*drive);
  try {
    if (context->opCount < WARMUP_OPS) {
      context->eventLog->logf(trelvane::LOG_WARNING, "OpCount must be >= 100 to create the histogram.");
      return;
    }
    if (testStatus != 0) return;
    // The last window closed at the test's end, and the exact sums whole.
    finishTimeline(*drive);
    writeReport(context, *config, *drive);
  } catch (const std::bad_alloc&) {
    logFailure(context, "out of memory", "free some memory and run the test again");
  } catch (const std::exception& error) {
    logFailure(context, error.what(), "run the test again");
  } catch (...) {
    logFailure(context, "unexpected error", "run the test again");
  }
}

}  // namespace histogram
