// A fixture that makes drives' reports with trelvane-sim (replays of traces made here) and runs
// trelvane-report on them as its main does, in a scratch folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_run_fixture.h"
#include "trelvane_report/program.h"

// A trace of `commands` after the warm-up, every third a write (or none with `readsOnly`): a body of
// 100 to 300 us, and every 125th command (0.8 %) a tail of 2 to 4.7 ms, `tailFactor` times longer.
inline std::string tailedTrace(unsigned commands, double tailFactor, bool paced = false, bool readsOnly = false) {
  std::string trace = paced ? "direction,latency_ns,status,time_ms\n" : "";
  for (unsigned i = 0; i < 100 + commands; ++i) {
    unsigned long long ns = 100000 + (i * 7919ull % 1000) * 200;
    if (i >= 100 && i % 125 == 0)
      ns = static_cast<unsigned long long>((2000000 + (i / 125 % 10) * 300000) * tailFactor);
    trace += (i % 3 == 0 && !readsOnly ? "w," : "r,") + std::to_string(ns);
    if (paced) trace += ",0," + std::to_string(i / 2);  // two commands a millisecond
    trace += "\n";
  }
  return trace;
}

// `text` with every `from` as `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A path as a JSON file writes it (a Windows path's backslashes doubled).
inline std::string asJson(const std::string& path) { return replaced(path, "\\", "\\\\"); }

class ReportProgram : public SimRun {
 protected:
  // Drive 1's report base of a replay of `trace` into the folder `name`.
  std::string reportOf(const std::string& name, const std::string& trace, bool paced = false) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    std::vector<std::string> arguments = {"--replay", write(name + ".csv", trace), "--set",
                                          "Datafile Path=" + (folder / "h.dat").string()};
    if (paced) arguments.push_back("--pace");
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    return (folder / "h").string();
  }

  Ran report(const std::vector<std::string>& arguments) const {
    std::FILE* out = scratchFile();
    std::FILE* err = scratchFile();
    const int exitCode = trelvane_report::runReportProgram(arguments, out, err);
    return {exitCode, readAll(out), readAll(err)};
  }
};
