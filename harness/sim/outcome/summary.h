// The run summary, from what each drive's test did and how its report was judged: a table for a
// person and JSON for a script. Pure: no I/O.
#pragma once

#include <string>
#include <vector>

#include "sim/drives/drive_tests.h"
#include "sim/outcome/judgement.h"

namespace sim {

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
