#include "report_sequence.h"

#include <new>
#include <string>

#include "platform/report_lock.h"
#include "report/drive_registry.h"
#include "report/drives_update.h"
#include "report/model/report_model.h"
#include "report/model/report_paths.h"
#include "report/page/drive_page.h"
#include "report/page/drives_page.h"
#include "report/page/page_frame.h"
#include "report/report_files.h"
#include "report/report_writes.h"
#include "report/text_file.h"
#include "rules/percent_encoding.h"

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

namespace {

// This drive's place in the burst of reports: it leaves once its own files are written and its
// latest report kept, and the last to leave writes the drives table, however its own report ended
// (a file that failed, the page out of memory), unless memory ran out for the report itself: then,
// as the warning says, nothing follows it, and the table waits for the next test end.
class BurstPlace {
 public:
  // The drives table is beside drive 1's files whichever drive writes it, and its lock is drive
  // 1's data file's.
  BurstPlace(trelvane::DriveContext* context, const HistogramConfig& config, bool pages)
      : context_(context), tableNames_(driveFiles(config, 1)), pages_(pages) {
    joinReportBurst();
  }
  BurstPlace(const BurstPlace&) = delete;
  BurstPlace& operator=(const BurstPlace&) = delete;
  // Unless leave() was called: the report failed.
  ~BurstPlace() {
    if (!left_) leaveReportBurst();
  }

  // With `tableWanted` false when what the report leaves for the table could not be kept: the
  // warning of that is the report's last word.
  void leave(bool tableWanted) noexcept {
    left_ = true;
    if (!leaveReportBurst() || !tableWanted) return;
    writeDrivesTable(context_, tableNames_, tableNames_.data, pages_);
  }

 private:
  trelvane::DriveContext* context_;
  const DriveFiles tableNames_;
  const bool pages_;
  bool left_ = false;
};

// The drive's own files, in their order, under the lock of its data file; what it leaves for the
// drives table kept. False when that could not be kept. Its model and texts are freed on return,
// before the drive leaves the burst.
bool writeDriveFiles(trelvane::DriveContext* context, const HistogramConfig& config, DriveTiming& drive,
                     ReportPages pages) {
  // Everything the report shows, before any file is touched: when it cannot be had, the files stay
  // as the test start left them.
  const ReportModel model = buildReportModel(
      drive, config, pages == ReportPages::Written ? ModelParts::FilesAndPages : ModelParts::FilesOnly);
  const DriveFiles& names = model.names;
  // A second run on the same data path waits for this one's report, which is thus all of one run.
  platform::ReportLock lock;
  if (lock.take(names.data, kReportLockWaitMs) == platform::ReportLock::Taken::Busy) {
    warnOfAnotherRun(context, names.data, "this report");
  }
  if (!writeDataFile(context, model)) {
    const DrivesPageShare none;
    return keepLatestReport(context, names, drive, nullptr, pages == ReportPages::Written ? &none : nullptr);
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
    return keepLatestReport(context, names, drive, &tail, nullptr, &model.steady);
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
    facts.qosTable = texts.qosTable;
    // The drives page's share first: memory that runs out while the page is written costs the page
    // alone, which then goes whole (written aside).
    if (drivesPage) share.series = renderDrivesPageSeries(model);
    share.pageLink = rules::linkToFileBeside(pagePath);
    const PageSource page = [&](const PieceWriter& write) { writeDrivePage(model, facts, write); };
    if (!writeReportPage(context, pagePath, page, "Report page")) share.pageLink.clear();
  } catch (const std::bad_alloc&) {
    // No earlier report's page may pass for this one's.
    share = DrivesPageShare();
    removeEarlierReportFile(pagePath);
    context->eventLog->logf(trelvane::LOG_WARNING,
                            "Could not write the report page: out of memory; the drive's other report files are "
                            "whole, and the page is written at its next test end");
  }
  return keepLatestReport(context, names, drive, &tail, &share, &model.steady);
}

}  // namespace

void writeReport(trelvane::DriveContext* context, const HistogramConfig& config, DriveTiming& drive,
                 ReportPages pages) {
  // Under way from here: a drive that ends meanwhile leaves the drives table to this one.
  BurstPlace place(context, config, pages == ReportPages::Written);
  place.leave(writeDriveFiles(context, config, drive, pages));
}

}  // namespace histogram
