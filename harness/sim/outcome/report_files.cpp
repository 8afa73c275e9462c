#include "sim/outcome/report_files.h"

namespace sim {

namespace {

// The text after `prefix` in the last message of the log that starts with it.
std::string loggedPath(const std::vector<standin::LogMessage>& log, const std::string& prefix) {
  std::string path;
  for (const standin::LogMessage& entry : log) {
    if (entry.text.rfind(prefix, 0) == 0) path = entry.text.substr(prefix.size());
  }
  return path;
}

// "FIRST and SECOND": the two names share the report's base, B + firstEnd and B + secondEnd,
// which tells where the one ends even when a folder's name holds " and ".
bool splitPathPair(const std::string& both, const std::string& firstEnd, const std::string& secondEnd,
                   std::string& first, std::string& second) {
  const std::string between = " and ";
  for (std::size_t at = both.find(firstEnd + between); at != std::string::npos;
       at = both.find(firstEnd + between, at + 1)) {
    const std::string base = both.substr(0, at);
    if (both.compare(at + firstEnd.size() + between.size(), std::string::npos, base + secondEnd) == 0) {
      first = base + firstEnd;
      second = base + secondEnd;
      return true;
    }
  }
  return false;
}

}  // namespace

ReportFiles loggedReportFiles(const std::vector<standin::LogMessage>& log) {
  ReportFiles files;
  files.dataFile = loggedPath(log, "Histogram Output Logged To: ");
  files.plotFile = loggedPath(log, "GNUPlot control file written to: ");
  files.exceedanceScript = loggedPath(log, "Exceedance GNUPlot control file written to: ");
  files.timelineData = loggedPath(log, "Timeline written to: ");
  files.timelineScript = loggedPath(log, "Timeline GNUPlot control file written to: ");
  files.histogramLog = loggedPath(log, "Histogram log (fio's format) written to: ");
  const std::string qos = loggedPath(log, "QoS summary written to: ");
  if (!qos.empty()) splitPathPair(qos, ".qos.json", ".qos.txt", files.qosJson, files.qosTable);
  files.reportPage = loggedPath(log, "Report page written to: ");
  files.drivesPage = loggedPath(log, "Drives page written to: ");
  const std::string table = loggedPath(log, "Drives table written to: ");
  if (!table.empty()) splitPathPair(table, ".drives.txt", ".drives.json", files.drivesTable, files.drivesJson);
  return files;
}

}  // namespace sim
