// What a run came to: each drive's report judged from its event log, the exit status, and the
// run summary as text for a person and as JSON for a script. Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive_tests.h"

namespace sim {

struct DriveOutcome {
  bool reportWritten = false;
  std::string dataFile;  // from the agent's messages, when the report was written
  std::string plotFile;
  std::string problem;   // one line: the drive, what failed and what to do; empty when none
};

// Judges a drive whose test was meant to leave a report: written, and no warning or error in
// its event log. `target` names the real I/O target in messages, empty for other modes.
DriveOutcome judgeDrive(unsigned index, const DriveResult& drive, const std::string& target);

struct SummaryInput {
  const TestsRun* run = nullptr;
  const std::vector<DriveOutcome>* outcomes = nullptr;
  const char* mode = "";
  bool errorsDiscarded = true;
  bool realIo = false;
  bool reportExpected = true;
  int exitStatus = 0;
  std::vector<std::string> qos;  // per drive: the raw text of its report's .qos.json, or empty
};

std::string summaryText(const SummaryInput& input);
std::string summaryJson(const SummaryInput& input);

// A JSON string literal.
std::string jsonString(const std::string& text);

// Where the agent puts a tail file (".qos.json", ".exceedance.plt", ...) beside a data file, by
// the agent's own rule.
std::string tailFilePath(const std::string& dataFile, const char* suffix);

}  // namespace sim
