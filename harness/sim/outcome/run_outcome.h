// After the tests: each drive's test judged from what its agent logged, the PNGs drawn, the
// paths of the files left printed, and the run summed up (text, then JSON), with the exit status
// the run ends with.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim/command_line/sim_options.h"
#include "sim/command_sources/trace/trace_replay.h"
#include "sim/drives/agent_module.h"
#include "sim/drives/drive_tests.h"
#include "sim/outcome/drawn_pngs.h"
#include "sim/outcome/exit_status.h"
#include "sim/outcome/judgement.h"
#include "sim/outcome/report_files.h"

namespace sim {

struct RunResult {
  int exitCode = kSuccess;
  // Where each drive's report went that was written, in drive order, from the agent's messages.
  struct Report {
    std::string dataFile;
    std::string plotFile;
    std::string reportPage;  // the drive's report page, when it was written
  };
  std::vector<Report> reports;
  std::string drivesTable;  // with several drives, the table of their reports, as last logged
  std::string drivesTableJson;
  std::string drivesPage;         // the page of every drive, as last logged
  std::string pngFile;            // drive 1's plot drawn
  std::string exceedancePngFile;  // and its exceedance plot beside it
  std::string timelinePngFile;    // and its timeline
  // Each drive's figures, for a series of tests: its commands, their seconds, how late they
  // started, and its QoS JSON as this run's agent wrote it (empty when none).
  struct DriveFigures {
    std::uint64_t issued = 0;
    double seconds = 0;
    Lateness lateness;
    std::string qos;
  };
  std::vector<DriveFigures> figures;
};

// What each drive's test came to, from what its agent logged, and what failed.
struct Judged {
  std::vector<DriveOutcome> outcomes;
  std::vector<Failure> failures;
  ReportFiles drivesTable;  // as last logged: each report rewrites it
};

// Draws the PNGs of the judged reports; once `stopped` says so (a stop request), nothing more.
using DrawPngs = std::function<ReportPngs(const Judged& judged, const std::function<bool()>& stopped)>;

// After the tests: judged, drawn (with --png), the paths printed to `out`, summed up on `err` and
// in the summary JSON; the run's exit status. `replay` is the trace replayed, or null. The paths
// go first and standard error is checked before the summary JSON is written, so that its exit
// status is the one the run ends with.
int reportOutcome(const SimOptions& options, const AgentConfig& config, const TestsRun& tests,
                  const TraceReplay* replay, const DrawPngs& draw, const Interrupts* interrupts, RunResult& result,
                  std::FILE* out, std::FILE* err);

}  // namespace sim
