#include "sim/png/report_pngs.h"

#include <utility>

#include "sim/os/same_file.h"
#include "sim/path_checks/report_names.h"
#include "sim/png/png.h"

namespace sim {

namespace {

// The files this run's agent logged writing: every drive's report that was written, and the
// drives table.
std::vector<std::string> loggedFiles(const std::vector<DriveOutcome>& outcomes, const ReportFiles& drivesTable) {
  std::vector<std::string> files;
  for (const DriveOutcome& outcome : outcomes) {
    const ReportFiles& f = outcome.files;
    for (const std::string* file : {&f.dataFile, &f.plotFile, &f.exceedanceScript, &f.timelineData, &f.timelineScript,
                                    &f.histogramLog, &f.qosJson, &f.qosTable, &f.reportPage}) {
      if (!file->empty()) files.push_back(*file);
    }
  }
  for (const std::string* file : {&drivesTable.drivesTable, &drivesTable.drivesJson, &drivesTable.drivesPage}) {
    if (!file->empty()) files.push_back(*file);
  }
  return files;
}

bool isReportFile(const std::string& path, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (samePath(path, file)) return true;
  }
  return false;
}

// A script beside the PNG drawn at `beside`, only as this run's agent logged writing it; `drawn`
// names it when it was.
void drawBeside(const std::string& script, const std::string& beside, const char* what,
                const std::vector<std::string>& reportFiles, std::vector<Failure>& failures, std::string& drawn) {
  if (script.empty()) return;
  if (isReportFile(beside, reportFiles)) {
    failures.push_back({kBadInput, std::string("the ") + what + " PNG " + beside +
                                       " is a file of the agent's report; "
                                       "give --png another name"});
  } else if (const std::string problem = renderPng(script, beside); !problem.empty()) {
    failures.push_back({kCallbackFailed, problem});
  } else {
    drawn = beside;
  }
}

// The PNG of drive 1's plot file, and beside it those of its exceedance and timeline scripts, each
// only as this run's agent logged writing it; a file at the same name that the log does not name
// is an earlier run's.
void drawPngs(const std::string& png, const ReportFiles& files, const std::vector<std::string>& reportFiles,
              const std::function<bool()>& stopped, ReportPngs& drawn) {
  std::vector<Failure>& failures = drawn.failures;
  if (files.plotFile.empty()) {
    failures.push_back({kCallbackFailed, "no PNG: the agent wrote no plot file (\"Create GNUPlot\" is off?)"});
    return;
  }
  if (isReportFile(png, reportFiles)) {
    failures.push_back(
        {kBadInput, "--png " + png + " is a file of the agent's report; give the PNG a name of its own"});
    return;
  }
  if (const std::string problem = renderPng(files.plotFile, png); !problem.empty()) {
    failures.push_back({kCallbackFailed, problem});
    return;
  }
  drawn.png = png;
  if (stopped()) return;
  drawBeside(files.exceedanceScript, exceedancePngPath(png), "exceedance", reportFiles, failures, drawn.exceedancePng);
  if (stopped()) return;
  drawBeside(files.timelineScript, timelinePngPath(png), "timeline", reportFiles, failures, drawn.timelinePng);
}

// A PNG at a name that this run drew nothing at, beside drive 1's files that this run rewrote,
// would pass for a drawing of them: each one goes, and a note says so.
void removeEarlierPngs(const std::string& png, const std::vector<std::string>& reportFiles, ReportPngs& drawn) {
  const std::pair<std::string, const std::string*> pngs[] = {
      {png, &drawn.png}, {exceedancePngPath(png), &drawn.exceedancePng}, {timelinePngPath(png), &drawn.timelinePng}};
  for (const auto& [path, drawnThere] : pngs) {
    const std::string& made = *drawnThere;
    if (!made.empty() || isReportFile(path, reportFiles) || !removeEarlierPng(path)) continue;
    drawn.notes.push_back("removed " + path +
                          ", a PNG that this run did not draw, so that it is not taken for a "
                          "drawing of this run's report");
  }
}

}  // namespace

ReportPngs drawReportPngs(const std::string& pngPath, const std::vector<DriveOutcome>& outcomes,
                          const ReportFiles& drivesTable, bool draw, bool drive1Started,
                          const std::function<bool()>& stopped) {
  ReportPngs drawn;
  if (outcomes.empty()) return drawn;
  const std::vector<std::string> reportFiles = loggedFiles(outcomes, drivesTable);
  if (draw && outcomes.front().reportWritten) drawPngs(pngPath, outcomes.front().files, reportFiles, stopped, drawn);
  if (drive1Started) removeEarlierPngs(pngPath, reportFiles, drawn);
  return drawn;
}

}  // namespace sim
