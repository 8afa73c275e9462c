#include "report_sequence.h"

#include <mutex>
#include <new>
#include <string>

#include "report/data_file.h"
#include "report/drive_registry.h"
#include "report/drives_table.h"
#include "report/exceedance_files.h"
#include "report/histogram_view.h"
#include "report/plot_file.h"
#include "report/qos_files.h"
#include "report/report_files.h"
#include "report/report_page.h"
#include "report/report_paths.h"
#include "report/statistics.h"
#include "report/tail_figures.h"
#include "report/text_file.h"
#include "report/timeline_files.h"

namespace histogram {

namespace {

// Most of a side's commands in bin 0: the histogram cannot tell them apart, and the engineer needs a
// finer resolution rather than a plot of one impulse. Each side on its own: quick reads beside slow
// writes are as hidden as quick commands of one kind.
void warnOfACoarseResolution(trelvane::DriveContext* context, const HistogramView& view) {
  const Bins bins = view.counted();
  const HistogramGeometry& geometry = bins.geometry();
  for (const Direction side : {Direction::Reads, Direction::Writes}) {
    const std::uint64_t inFirst = bins.countsAt(0).of(side);
    const std::uint64_t counted = view.totals().of(side);
    if (inFirst == 0 || inFirst < counted - inFirst) continue;
    const char* const kind = side == Direction::Reads ? "reads" : "writes";
    if (geometry.resolutionUs == 1) {
      context->eventLog->logf(trelvane::LOG_WARNING,
                              "%llu of %llu counted %s completed in under 1 us, within the finest bin (0 to 1 us), so "
                              "the histogram cannot tell their times apart",
                              static_cast<unsigned long long>(inFirst), static_cast<unsigned long long>(counted), kind);
      continue;
    }
    context->eventLog->logf(
        trelvane::LOG_WARNING,
        "%llu of %llu counted %s completed in under %u us, within the first bin (0 to %u us), so the "
        "histogram cannot tell their times apart; set \"Sampling Resolution\" lower to tell them "
        "apart",
        static_cast<unsigned long long>(inFirst), static_cast<unsigned long long>(counted), kind, geometry.resolutionUs,
        geometry.resolutionUs);
  }
}

}  // namespace

void writeReport(trelvane::DriveContext* context, const HistogramConfig& config, DriveTiming& drive,
                 ReportPages pages) {
  // Everything the report reads of the histograms, before any file is touched: when it cannot
  // be had, the files stay as the test start left them.
  const HistogramView view(drive);
  const ReportStats stats = reportStats(view);
  // The drive's own files: drives whose tests end together never share one.
  const DriveFiles names = driveFiles(config, drive.driveNumber);
  const std::lock_guard<platform::Lock> files(reportFilesLock());
  const std::uint32_t division = writeDataFile(context, config, view, names.data);
  if (division == 0) {
    const DrivesPageShare none;
    updateDrivesTable(context, names, drive, nullptr, pages == ReportPages::Written ? &none : nullptr);
    return;
  }
  warnOfACoarseResolution(context, view);
  if (config.createGnuplot) writePlotFile(context, config, view, stats, division, names);
  // The tail's texts whole before any of its files: running out of memory then leaves no
  // half-written file behind.
  const TailReport tail = tailReport(view, stats);
  const QosFiles qos = qosFiles(config, view, tail, drive, names);
  const ExceedanceFiles exceedance = exceedanceFiles(config, view, tail, names);
  const TimelineFiles timeline = timelineFiles(config, drive, names);
  writeQosFiles(context, qos);
  writeExceedanceFiles(context, exceedance);
  writeTimelineFiles(context, drive, timeline);
  if (pages == ReportPages::Skipped) {
    updateDrivesTable(context, names, drive, &tail, nullptr);
    return;
  }
  // The pages come after every specified file, and their figures are the files' own.
  const std::string& pagePath = names.reportPage;
  DrivesPageShare share;
  // With one drive there is no drives page to link to or to share with.
  const bool drivesPage = registeredDriveCount() > 1;
  try {
    DrivePageData page;
    page.driveNumber = drive.driveNumber;
    page.dataPath = names.data;
    page.writtenAt = utcNow();
    page.division = division;
    page.qosJson = qos.json;
    page.timelineData = timeline.data;
    if (drivesPage) page.drivesPagePath = names.drivesPage;
    // Both texts whole before the page is written: memory that runs out costs the page alone.
    const std::string text = drivePageText(config, view, tail, drive, page);
    if (drivesPage) share.series = drivesPageSeries(view, tail, drive);
    share.pageName = fileNameOf(pagePath);
    if (!writeReportPage(context, pagePath, text, "Report page")) share.pageName.clear();
  } catch (const std::bad_alloc&) {
    // No earlier report's page may pass for this one's.
    share = DrivesPageShare();
    removeEarlierReportFile(pagePath);
    context->eventLog->logf(trelvane::LOG_WARNING,
                            "Could not write the report page: out of memory; the drive's other report files are "
                            "whole, and the page is written at its next test end");
  }
  updateDrivesTable(context, names, drive, &tail, &share);
}

}  // namespace histogram
