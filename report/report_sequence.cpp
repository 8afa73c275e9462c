#include "report_sequence.h"

#include <mutex>
#include <new>
#include <string>

#include "report/drive_registry.h"
#include "report/drives_update.h"
#include "report/model/report_model.h"
#include "report/page/drive_page.h"
#include "report/page/drives_page.h"
#include "report/page/page_frame.h"
#include "report/report_files.h"
#include "report/report_writes.h"
#include "report/text_file.h"

namespace histogram {

namespace {

// Most of a side's commands in bin 0: the histogram cannot tell them apart, and the engineer needs a
// finer resolution rather than a plot of one impulse. Each side on its own: quick reads beside slow
// writes are as hidden as quick commands of one kind.
void warnOfACoarseResolution(trelvane::DriveContext* context, const ReportModel& model) {
  const HistogramGeometry& geometry = model.geometry;
  for (const Direction side : {Direction::Reads, Direction::Writes}) {
    const std::uint64_t inFirst = model.inFirstBin.of(side);
    const std::uint64_t counted = model.counted.of(side);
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
  // Everything the report shows, before any file is touched: when it cannot be had, the files stay
  // as the test start left them.
  const ReportModel model = buildReportModel(
      drive, config, pages == ReportPages::Written ? ModelParts::FilesAndPages : ModelParts::FilesOnly);
  const DriveFiles& names = model.names;
  const std::lock_guard<platform::Lock> files(reportFilesLock());
  if (!writeDataFile(context, model)) {
    const DrivesPageShare none;
    updateDrivesTable(context, names, drive, nullptr, pages == ReportPages::Written ? &none : nullptr);
    return;
  }
  warnOfACoarseResolution(context, model);
  if (config.createGnuplot) writePlotFile(context, model);
  // The tail's texts whole before any of its files: running out of memory then leaves no
  // half-written file behind.
  const TailTexts texts = tailTexts(model);
  writeQosFiles(context, model, texts);
  writeExceedanceFiles(context, model, texts);
  writeTimelineFiles(context, model, texts);
  const TailReport& tail = model.tail;
  if (pages == ReportPages::Skipped) {
    updateDrivesTable(context, names, drive, &tail, nullptr, &model.steady);
    return;
  }
  // The pages come after every specified file, and their figures are the files' own.
  const std::string& pagePath = names.reportPage;
  DrivesPageShare share;
  // With one drive there is no drives page to link to or to share with.
  const bool drivesPage = registeredDriveCount() > 1;
  try {
    DrivePageFacts facts;
    facts.writtenAt = utcNow();
    facts.drivesPage = drivesPage;
    facts.qosJson = texts.qosJson;
    // Both texts whole before the page is written: memory that runs out costs the page alone.
    const std::string text = renderDrivePage(model, facts);
    if (drivesPage) share.series = renderDrivesPageSeries(model);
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
  updateDrivesTable(context, names, drive, &tail, &share, &model.steady);
}

}  // namespace histogram
