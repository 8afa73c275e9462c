// The run's outcome after its tests, from tests run as set down here and a stand-in for the
// drawing of the PNGs: what it prints, and the exit status it gives.
#include "sim/outcome/run_outcome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim_run_fixture.h"
#include "support/scratch_file.h"

namespace {

// One drive's test that ran to its end, and the files its agent logged writing.
sim::TestsRun oneFinishedTest() {
  sim::DriveResult drive;
  drive.threadStarted = true;
  drive.testStarted = true;
  drive.testEnded = true;
  drive.issued = 300;
  // The report paths reach the outcome through these messages: "data file: h.dat" and "plot file:
  // h.plt" in the expected output are taken from their ends, so the wording before each path
  // matters.
  drive.log = {{trelvane::LOG_INFO, "Histogram Output Logged To: h.dat"},
               {trelvane::LOG_INFO, "GNUPlot control file written to: h.plt"}};
  sim::TestsRun run;
  run.drives.push_back(drive);
  return run;
}

class RunOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    agent = sim::AgentModule::load(HISTOGRAM_MODULE_PATH, error);
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences a null
    // agent or config.
    ASSERT_TRUE(agent) << error;
    bool badInput = false;
    config = sim::AgentConfig::configure(*agent, {}, error, badInput);
    ASSERT_TRUE(config) << error;
    options.mode = sim::Mode::Synthetic;
    options.drives = 1;
  }

  int report(const sim::TestsRun& run, const sim::DrawPngs& draw) {
    std::FILE* outFile = scratchFile();
    std::FILE* errFile = scratchFile();
    const int status = sim::reportOutcome(options, *config, run, nullptr, draw, &interrupts, result, outFile, errFile);
    out = readAll(outFile);
    err = readAll(errFile);
    return status;
  }

  // Declared before config, which is configured from it: members are destroyed in reverse order,
  // so the agent outlives the config.
  std::unique_ptr<sim::AgentModule> agent;
  std::unique_ptr<sim::AgentConfig> config;
  sim::SimOptions options;
  sim::Interrupts interrupts;
  sim::RunResult result;
  std::string out;
  std::string err;
};

TEST_F(RunOutcome, TheDrawingDecidesThePngLineAndTheExitStatus) {
  struct Case {
    const char* name;
    sim::ReportPngs drawn;
    bool stopWhileDrawing;
    int exitStatus;
    std::string out;    // all of standard output
    std::string error;  // a line standard error holds, or empty
  };
  const std::string paths = "data file: h.dat\nplot file: h.plt\n";
  // The failed drawing's exit status is the one paired with its message. The stopped drawing
  // returns no PNG and no error, so its status comes from the interrupt alone: 128 plus signal 2
  // gives 130.
  const Case cases[] = {
      {"drawn", {"h.png", "", "", {}, {}}, false, sim::kSuccess, paths + "png file:  h.png\n", ""},
      {"the drawing failed",
       {"", "", "", {{sim::kCallbackFailed, "gnuplot could not draw h.png"}}, {}},
       false,
       sim::kCallbackFailed,
       paths,
       "trelvane-sim: gnuplot could not draw h.png\n"},
      {"a stop request while it drew",
       {},
       true,
       130,
       paths,
       "trelvane-sim: interrupted while gnuplot drew the PNGs: what it had not drawn whole by then is not in place; "
       "the reports are kept\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so a stop raised in one would otherwise still be set in the
    // next.
    interrupts.count = 0;
    interrupts.signal = 0;
    options.pngPath = "h.png";
    std::vector<std::string> drawnFrom;
    const sim::DrawPngs draw = [&](const sim::Judged& judged, const std::function<bool()>& stopped) {
      drawnFrom.push_back(judged.outcomes.front().files.plotFile);
      if (c.stopWhileDrawing) {
        interrupts.signal = 2;
        interrupts.count = 1;
        // The callback has to see a request made after the drawing began, not a value taken before
        // it.
        EXPECT_TRUE(stopped());
      }
      return c.drawn;
    };
    EXPECT_EQ(report(oneFinishedTest(), draw), c.exitStatus) << err;
    EXPECT_EQ(drawnFrom, std::vector<std::string>{"h.plt"});
    EXPECT_EQ(out, c.out);
    // result is not reset between cases: the first leaves "h.png" in it, so the second passes
    // because reportOutcome overwrites the name with an empty one.
    EXPECT_EQ(result.pngFile, c.drawn.png);
    if (!c.error.empty()) {
      EXPECT_TRUE(contains(err, c.error)) << err;
    }
  }
}

TEST_F(RunOutcome, WithoutAPngPathNothingIsDrawn) {
  unsigned draws = 0;
  const sim::DrawPngs draw = [&](const sim::Judged&, const std::function<bool()>&) {
    ++draws;
    return sim::ReportPngs{};
  };
  EXPECT_EQ(report(oneFinishedTest(), draw), sim::kSuccess) << err;
  EXPECT_EQ(draws, 0u);
  EXPECT_EQ(out, "data file: h.dat\nplot file: h.plt\n");
}

}  // namespace
