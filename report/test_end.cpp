#include "test_end.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "capture/report_files.h"
#include "report/data_file.h"
#include "report/plot_file.h"
#include "report/statistics.h"
#include "report/histogram_view.h"
#include "report/tail_latency.h"
#include "report/text_format.h"

namespace histogram {

namespace {

// Writes the data file; true when all of it reached the file.
bool writeDataFile(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                   const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    context->eventLog->logf(trelvane::LOG_WARNING, "Could not open histogram data file to create output data: %s",
                            path.c_str());
    return false;
  }
  writeBinnedSection(file, config, view);
  writeLongSection(file, config, view);
  bool written = std::ferror(file) == 0;
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written) {
    context->eventLog->logf(trelvane::LOG_WARNING, "Could not write histogram data file: %s", path.c_str());
    return false;
  }
  context->eventLog->logf(trelvane::LOG_INFO, "Histogram Output Logged To: %s", path.c_str());
  return true;
}

// Most commands in the first counting bin: the histogram cannot tell them apart, and the engineer
// needs a finer resolution rather than a plot of one impulse.
void warnOfACoarseResolution(trelvane::DriveContext* context, const HistogramView& view) {
  const HistogramGeometry& geometry = view.geometry();
  const std::uint32_t first = geometry.firstCountingBin();
  const std::uint64_t inFirst = first < view.binCount() ? view.countsAt(first).total() : 0;
  const std::uint64_t counted = view.totals().total();
  if (inFirst == 0 || inFirst < counted - inFirst) return;
  // Below the floor of a logarithmic axis, every quicker command counts in the first bin too.
  const std::uint64_t boundUs = std::uint64_t{first + 1} * geometry.resolutionUs;
  const double edgeMs = static_cast<double>(std::uint64_t{first} * geometry.resolutionUs) / 1000.0;
  // The host's log formats in the host's locale: the number goes to it as text.
  std::string edge;
  appendFormatted(edge, "%.3f", edgeMs);
  context->eventLog->logf(trelvane::LOG_WARNING,
                          "%llu of %llu counted commands completed in under %llu us, within the first bin (%u us "
                          "wide), so their times all show as that bin's edge, %s ms; set \"Sampling Resolution\" "
                          "lower to tell them apart",
                          static_cast<unsigned long long>(inFirst), static_cast<unsigned long long>(counted),
                          static_cast<unsigned long long>(boundUs), geometry.resolutionUs, edge.c_str());
}

void report(trelvane::DriveContext* context, const HistogramConfig& config, const DriveTiming& drive) {
  // Everything the report reads of the histograms, before any file is touched: when it cannot
  // be had, the files stay as the test start left them.
  const HistogramView view(drive);
  const ReportStats stats = reportStats(view);
  const std::string path = dataFilePath(config);
  const std::lock_guard<std::mutex> files(reportFilesLock());
  if (!writeDataFile(context, config, view, path)) return;
  warnOfACoarseResolution(context, view);
  if (config.createGnuplot) writePlotFile(context, config, view, stats);
  writeTailLatencyFiles(context, config, view, stats);
}

// The last word when the report itself failed; the host's log must not throw past here either.
void logFailure(trelvane::DriveContext* context, const char* reason, const char* advice) noexcept {
  try {
    context->eventLog->logf(trelvane::LOG_WARNING, "Could not finish the histogram report: %s; %s", reason, advice);
  } catch (...) {
  }
}

}  // namespace

void onTestEnd(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive, int testStatus) noexcept {
  try {
    if (context->opCount < WARMUP_OPS) {
      context->eventLog->logf(trelvane::LOG_WARNING, "OpCount must be >= 100 to create the histogram.");
      return;
    }
    if (testStatus != 0) return;
    report(context, *config, *drive);
  } catch (const std::bad_alloc&) {
    logFailure(context, "out of memory", "free some memory and run the test again");
  } catch (const std::exception& error) {
    logFailure(context, error.what(), "run the test again");
  } catch (...) {
    logFailure(context, "unexpected error", "run the test again");
  }
}

}  // namespace histogram
