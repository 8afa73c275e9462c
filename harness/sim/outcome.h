// What a run came to: each drive's report judged from its event log, the exit status, and the
// run summary as text for a person and as JSON for a script. Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive_tests.h"

namespace sim {

// The files a drive's report wrote, each as the agent's event log named it; empty where it
// logged no such file. Only these are this run's: a file at the same name that the log does not
// name is an earlier run's.
struct ReportFiles {
  std::string dataFile;          // "Histogram Output Logged To: "
  std::string plotFile;          // "GNUPlot control file written to: "
  std::string exceedanceScript;  // "Exceedance GNUPlot control file written to: "
  std::string qosJson;           // "QoS summary written to: JSON and TABLE"
  std::string qosTable;
  std::string drivesTable;       // "Drives table written to: TABLE and JSON", with several drives
  std::string drivesJson;
};

ReportFiles loggedReportFiles(const std::vector<standin::LogMessage>& log);

struct DriveOutcome {
  bool reportWritten = false;
  ReportFiles files;     // when the report was written
  std::string noReport;  // why the agent made no report of a test set up to make none; empty otherwise
  std::string problem;   // one line: the drive, what failed and what to do; empty when none
};

// Judges a drive's test from what the agent logged: its report written (its data file logged,
// and no warning or error), no report as the test was set up (an operation count below the
// agent's 100, a non-zero status), or failed. `target` names the real I/O target in messages,
// empty for other modes.
DriveOutcome judgeDrive(unsigned index, const DriveResult& drive, const std::string& target);

struct SummaryInput {
  const TestsRun* run = nullptr;
  const std::vector<DriveOutcome>* outcomes = nullptr;
  const char* mode = "";
  bool errorsDiscarded = true;
  bool realIo = false;
  int exitStatus = 0;
  std::vector<std::string> qos;  // per drive: the raw text of the .qos.json its report wrote, or empty
  std::string drivesTable;       // the drives table and its JSON as last logged, or empty
  std::string drivesTableJson;
};

std::string summaryText(const SummaryInput& input);
std::string summaryJson(const SummaryInput& input);

// A JSON string literal.
std::string jsonString(const std::string& text);

}  // namespace sim
