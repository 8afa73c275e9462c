#include "drives_update.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_replace.h"
#include "report/drive_registry.h"
#include "report/files/drives_table.h"
#include "platform/lock.h"
#include "platform/report_lock.h"
#include "report/message_text.h"
#include "report/page/drives_page.h"
#include "report/report_files.h"
#include "report/report_writes.h"
#include "report/text_file.h"

namespace histogram {

namespace {

platform::Lock utcLock;

// Their places among the tail's percentiles; the maximum is the last figure.
const int kPercentileOf[DirectionSummary::kFigures - 1] = {0, 2, 3, 4};

DirectionSummary directionSummary(const TailFigures& figures) {
  DirectionSummary summary;
  summary.count = figures.count;
  for (int i = 0; i < DirectionSummary::kFigures - 1; ++i) {
    summary.has[i] = figures.hasPercentile[kPercentileOf[i]];
    summary.us[i] = figures.percentileUs[kPercentileOf[i]];
  }
  summary.has[DirectionSummary::kFigures - 1] = figures.count > 0;
  summary.us[DirectionSummary::kFigures - 1] = figures.maxUs;
  return summary;
}

// A drive alone writes no drives table: an earlier run's of more drives at its names would stand
// for this one (its links opening this run's pages). Each goes, a regular file only; one that
// cannot go is said.
void removeEarlierDrivesFiles(trelvane::DriveContext* context, const DriveFiles& names) {
  for (const std::string* path : {&names.drivesText, &names.drivesJson, &names.drivesPage}) {
    if (removeEarlierReportFile(*path)) {
      context->eventLog->logf(trelvane::LOG_INFO, "Removed a drives file of an earlier report: %s",
                              withControlsShown(*path).c_str());
    } else if (platform::isRegularFileItself(*path)) {
      context->eventLog->logf(trelvane::LOG_WARNING,
                              "Could not remove a drives file of an earlier report: %s; the file of that name is "
                              "an earlier run's and does not describe this one: remove it",
                              withControlsShown(*path).c_str());
    }
  }
}

}  // namespace

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  char buffer[32];
  bool made = false;
  {
    // gmtime's result is one of the C library's for every thread: drives whose reports are
    // written at once take it in turn.
    const std::lock_guard<platform::Lock> oneAtATime(utcLock);
    const std::tm* utc = std::gmtime(&now);
    made = utc != nullptr && std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", utc) != 0;
  }
  if (!made) return "-";
  return buffer;
}

ReportSummary reportSummary(const std::string& dataPath, const std::string& writtenAt, const TailReport* tail,
                            const std::vector<SteadyRounds>* steady) {
  ReportSummary summary;
  summary.state = tail != nullptr ? ReportSummary::State::Written : ReportSummary::State::Failed;
  summary.dataPath = dataPath;
  summary.writtenAt = writtenAt;
  if (tail != nullptr) {
    summary.reads = directionSummary(tail->reads);
    summary.writes = directionSummary(tail->writes);
    summary.all = directionSummary(tail->all);
  }
  if (tail != nullptr && steady != nullptr) {
    summary.steady.judged = !steady->empty();
    for (const SteadyRounds& rounds : *steady) {
      if (!rounds.steady) continue;
      summary.steady.steady = true;
      summary.steady.roundSeconds = static_cast<std::uint16_t>(rounds.roundSeconds);
      summary.steady.fromSecond = static_cast<std::uint32_t>(std::min<std::uint64_t>(rounds.fromSecond, UINT32_MAX));
      const double tenths = std::round(rounds.iops * 10.0);
      summary.steady.iopsTenths = tenths < 4294967295.0 ? static_cast<std::uint32_t>(tenths) : UINT32_MAX;
      summary.steady.p999Us =
          static_cast<std::uint32_t>(std::min<std::uint64_t>((rounds.p999Ns + 999) / 1000, UINT32_MAX));
      break;
    }
  }
  return summary;
}

namespace {

void warnOfNoTable(trelvane::DriveContext* context) noexcept {
  try {
    context->eventLog->logf(trelvane::LOG_WARNING,
                            "Could not write the drives table: out of memory; the drive's own report is whole, "
                            "and the table is written again at the next drive's test end");
  } catch (...) {
  }
}

}  // namespace

bool keepLatestReport(trelvane::DriveContext* context, const DriveFiles& names, DriveTiming& drive,
                      const TailReport* tail, const DrivesPageShare* share,
                      const std::vector<SteadyRounds>* steady) noexcept {
  if (registeredDriveCount() <= 1) return true;
  try {
    ReportSummary latest = reportSummary(names.data, utcNow(), tail, steady);
    if (share != nullptr) {
      latest.pageLink = share->pageLink;
      latest.pageSeries = share->series;
    }
    // Swapped in with the registry held: a table being made from it meanwhile reads it whole.
    withRegistryHeld([&] { std::swap(drive.latestReport, latest); });
    return true;
  } catch (...) {
    withRegistryHeld([&] { drive.latestReport.state = ReportSummary::State::None; });
    warnOfNoTable(context);
    return false;
  }
}

void writeDrivesTable(trelvane::DriveContext* context, const DriveFiles& names, const std::string& lockPath,
                      bool withPage) noexcept {
  // A drive alone has no other to compare with: nothing to keep, and no table.
  if (registeredDriveCount() <= 1) {
    try {
      removeEarlierDrivesFiles(context, names);
    } catch (...) {
      // Out of memory for a message: the files are gone or stand as they stood.
    }
    return;
  }
  const std::lock_guard<platform::Lock> oneWriter(drivesTableLock());
  try {
    // Another run's table on the same data path is whole before this one's is begun.
    platform::ReportLock lock;
    if (lock.take(lockPath, kReportLockWaitMs) == platform::ReportLock::Taken::Busy) {
      warnOfAnotherRun(context, lockPath, "the drives table");
    }
    std::string table;
    std::string json;
    DrivesPageText page;
    const std::string writtenAt = utcNow();
    // The rows point into the records: the texts are built with the registry held, so that no
    // record is released meanwhile.
    withRegisteredDrives([&](const std::vector<const DriveTiming*>& drives) {
      std::vector<DriveRow> rows;
      for (const DriveTiming* registered : drives) rows.push_back({registered->driveNumber, &registered->latestReport});
      table = renderDrivesTable(rows);
      json = renderDrivesJson(rows);
      if (!withPage) return;
      std::vector<DrivesPageRow> pageRows;
      for (const DriveTiming* registered : drives) {
        const ReportSummary& report = registered->latestReport;
        const bool written = report.state == ReportSummary::State::Written;
        pageRows.push_back(
            {registered->driveNumber, written ? &report.pageLink : nullptr, written ? &report.pageSeries : nullptr});
      }
      page = drivesPageText(json, pageRows, writtenAt);
    });
    const FileWarnings warnings = {"Could not write the drives table: %s", "Could not write the drives table: %s"};
    const std::string& tablePath = names.drivesText;
    const std::string& jsonPath = names.drivesJson;
    const bool tableWritten = writeTextFile(context, tablePath, table, warnings);
    const bool jsonWritten = writeTextFile(context, jsonPath, json, warnings);
    if (tableWritten && jsonWritten) {
      context->eventLog->logf(trelvane::LOG_INFO, "Drives table written to: %s and %s",
                              withControlsShown(tablePath).c_str(), withControlsShown(jsonPath).c_str());
    }
    if (withPage) {
      writeReportPage(
          context, names.drivesPage, [&](const PieceWriter& write) { writeDrivesPage(page, write); }, "Drives page");
    }
  } catch (...) {
    warnOfNoTable(context);
  }
}

void warnOfAnotherRun(trelvane::DriveContext* context, const std::string& dataPath, const char* what) {
  context->eventLog->logf(trelvane::LOG_WARNING,
                          "Another run kept writing its report to %s for %u s; %s is written all the same, and may "
                          "mix with that run's files; give each run a \"Datafile Path\" of its own",
                          withControlsShown(dataPath).c_str(), kReportLockWaitMs / 1000, what);
}

}  // namespace histogram
