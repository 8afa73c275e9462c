// Each drive's test judged from what the agent logged: its report written, no report as the test
// was set up, or failed, and what to do then. Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/drives/drive_tests.h"
#include "sim/outcome/report_files.h"

namespace sim {

struct DriveOutcome {
  bool reportWritten = false;
  ReportFiles files;            // when the report was written
  std::string noReport;         // why the agent made no report of a test set up to make none; empty otherwise
  std::string problem;          // one line: the drive, what failed and what to do; empty when none
  bool commandsFailed = false;  // the report was written whole, but some of its real I/O commands failed
};

// What the run knows of the process that the agent's report ran in, for the advice on a failure.
struct ReportSetting {
  bool quietPlotter = false;        // the agent starts the run's own plotter, which draws nothing (no --plot-window)
  std::uint64_t openFileLimit = 0;  // the most files the process may have open at once (ulimit -n); 0: none known
};

// Judges a drive's test from what the agent logged: its report written (its data file logged,
// and no warning or error), no report as the test was set up (an operation count below the
// agent's 100, a non-zero status), or failed. `target` names the real I/O target in messages,
// empty for other modes. `index` counts from 0; the messages name the drive as the agent numbers
// it and its files, from 1.
DriveOutcome judgeDrive(unsigned index, const DriveResult& drive, const std::string& target,
                        const ReportSetting& setting = {});

}  // namespace sim
