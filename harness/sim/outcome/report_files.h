// The files a drive's report wrote, as the agent's event log named them: a host learns them so,
// and only these are this run's. A file at the same name that the log does not name is an
// earlier run's.
#pragma once

#include <string>
#include <vector>

#include "host/standin_host.h"

namespace sim {

// Each empty where the log named no such file.
struct ReportFiles {
  std::string dataFile;          // "Histogram Output Logged To: "
  std::string plotFile;          // "GNUPlot control file written to: "
  std::string exceedanceScript;  // "Exceedance GNUPlot control file written to: "
  std::string timelineData;      // "Timeline written to: "
  std::string timelineScript;    // "Timeline GNUPlot control file written to: "
  std::string histogramLog;      // "Histogram log (fio's format) written to: "
  std::string qosJson;           // "QoS summary written to: JSON and TABLE"
  std::string qosTable;
  std::string drivesTable;  // "Drives table written to: TABLE and JSON", with several drives
  std::string drivesJson;
  std::string reportPage;  // "Report page written to: "
  std::string drivesPage;  // "Drives page written to: ", with several drives
};

ReportFiles loggedReportFiles(const std::vector<standin::LogMessage>& log);

}  // namespace sim
