// The run summary, from what each drive's test did and how its report was judged: a table for a
// person and JSON for a script. Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/command_sources/trace/trace_check.h"
#include "sim/drives/drive_tests.h"
#include "sim/outcome/judgement.h"

namespace sim {

struct SummaryInput {
  const TestsRun* run = nullptr;
  const std::vector<DriveOutcome>* outcomes = nullptr;
  const char* mode = "";
  bool errorsDiscarded = true;
  bool realIo = false;
  // A replay: the seconds and rates are the replay's own speed, and the trace's own facts.
  const TraceFacts* trace = nullptr;
  int exitStatus = 0;
  // How the commands were made, as the run was asked: each a name and its value as JSON (a number
  // or a string literal), e.g. {"iodepth", "32"}; in the text summary as "name value".
  std::vector<std::pair<std::string, std::string>> workload;
  std::vector<std::string> qos;       // per drive: the raw text of the .qos.json its report wrote, or empty
  std::vector<std::string> timeline;  // per drive: that file's "timeline" object as it holds it, or empty
  std::string drivesTable;            // the drives table and its JSON as last logged, or empty
  std::string drivesTableJson;
  std::string drivesPage;             // the drives page as last logged, or empty
  std::vector<std::string> failures;  // what failed, as the lines on standard error say it
  // What a result archive keeps of the run: the program's version, when the tests started (UTC,
  // "2027-01-03T02:47:14Z"), the seed where the commands are drawn from one, and for real I/O each
  // drive's target (one for all, or one each, in drive order).
  std::string version;
  std::string startTime;
  bool seeded = false;
  std::uint64_t seed = 0;
  std::vector<std::string> targets;
  std::uint64_t rateIops = 0;  // --rate-iops asked of each drive; 0: none
  // With a rate, what the agent's times ran from, "start" or "due", for each view of the commands:
  // with two, drives N + 1 to 2N had the same commands as drives 1 to N. Empty: one view, from the
  // start.
  std::vector<std::string> latencyFrom;
  // --steady-state as given, with its window's rounds and its ramp; empty: not asked.
  std::string steadyState;
  std::uint64_t ssWindowS = 0;
  std::uint64_t ssRampMs = 0;
};

std::string summaryText(const SummaryInput& input);
std::string summaryJson(const SummaryInput& input);

// One line for each rate-limited drive that fell behind its rate ("kept": false in the JSON):
// started its commands more than 1 % slower than they fell due, or more than 1 ms late on average.
std::vector<std::string> rateWarnings(const SummaryInput& input);

// The text of the value of the member `key` of the JSON object `object`, as the object holds it
// (only the object's own members, not those of objects inside it); empty when it has none or is
// no object.
std::string jsonMember(const std::string& object, const std::string& key);

}  // namespace sim
