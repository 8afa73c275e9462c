// What a run is given, checked before any test: the agent module, its option values, the trace
// and the target, each refused with a message that names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_text.h"
#include "sim/run.h"
#include "sim_run_fixture.h"

namespace {

// "20x0" begins with digits, so a reader that stopped at the first other character would take it
// as 20. The whole field has to be a number, and lines are counted from 1.
TEST_F(SimRun, AMalformedTraceLineIsNamedAndNoTestRuns) {
  const std::string trace = write("bad.csv", "r,1000\nw,2000\nw,20x0\n");
  const std::string data = path("h.dat");
  const Ran ran = run({"--replay", trace, "--set", "Datafile Path=" + data});
  EXPECT_EQ(ran.exitCode, sim::kBadInput);
  EXPECT_EQ(ran.err, "trelvane-sim: " + trace +
                         ":3: the latency \"20x0\" is not a whole number of nanoseconds; no test was run\n");
  // Starting a test creates the data file even when no report follows, so its absence shows that
  // the trace was refused first.
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(SimRun, OptionValuesAreCheckedAgainstTheAgentsDeclarations) {
  struct Case {
    std::string setting;
    std::string error;
  };
  // Each setting fails a different check: 0 lies just below the range 1 to 100000, "yes" is
  // neither bool word, and the last differs from a declared name by a small "r", so names are
  // matched with case.
  const Case cases[] = {
      {"Sampling Resolution=0",
       "--set \"Sampling Resolution=0\": option \"Sampling Resolution\" (unsigned 32-bit) takes a number from 1 to "
       "100000, not \"0\"\n"},
      {"Logscale Y=yes", "--set \"Logscale Y=yes\": option \"Logscale Y\" (bool) takes true or false, not \"yes\"\n"},
      {"Sampling resolution=10",
       "--set \"Sampling resolution=10\": unknown option \"Sampling resolution\"; the declared options are "
       "\"Sampling Resolution\", \"Max Num Points\", \"Combine Stats\", \"Datafile Path\", \"Create GNUPlot\", "
       "\"Discard Errors\", \"Logscale Y\", \"Logscale X\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The data file path is a valid setting, so the refusal has to come from c.setting.
    const Ran ran = run({"--synthetic", "--set", c.setting, "--set", "Datafile Path=" + path("h.dat")});
    EXPECT_EQ(ran.exitCode, sim::kBadInput);
    EXPECT_EQ(ran.err, "trelvane-sim: " + c.error);
    EXPECT_FALSE(fs::exists(path("h.dat")));
  }
}

TEST_F(SimRun, ListsTheDeclaredOptionsAndTheDescription) {
  const Ran ran = run({"--list-options"});
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.out,
                       "\n  This plugin measures command completion time and builds a histogram of the results at "
                       "the end of the test.  Statistics such as mean, standard deviation, and range are also "
                       "calculated\n"))
      << ran.out;
  EXPECT_TRUE(contains(ran.out,
                       "  \"Sampling Resolution\"  unsigned 32-bit, default \"100\", 1 to 100000\n"
                       "      The number of microseconds between sampling points in the histogram\n"))
      << ran.out;
  EXPECT_TRUE(contains(ran.out, "  \"Create GNUPlot\"  bool, default \"true\"\n")) << ran.out;
  EXPECT_TRUE(contains(ran.out, "  \"Datafile Path\"  string, default \"\"\n")) << ran.out;
}

TEST_F(SimRun, AnUnusableTargetIsAClearError) {
  struct Case {
    std::string target;
    std::vector<std::string> extra;
    std::string error;
  };
  // write() runs while this array is built, so both files exist before the first run. small.bin
  // holds exactly one block of 4096 bytes: short of 1M (1048576), but enough for a smaller region,
  // which the message therefore offers.
  const Case cases[] = {
      {path(""), {}, "the target " + path("") + " is a directory"},
      {path("no/such/dir/t.bin"), {}, "cannot create the target " + path("no/such/dir/t.bin")},
      {write("small.bin", std::string(4096, 'x')),
       {"--region", "1M"},
       "holds 4096 bytes, fewer than the region of 1048576; give a --region of at most 4096 or a new file"},
      // Less than a block: no --region would do.
      {write("tiny.bin", "abc"),
       {},
       "the target " + path("tiny.bin") +
           " holds 3 bytes, less than one block of 4096 "
           "bytes (--block-size); give a larger file, or a new one, which is made at the "
           "region's size\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> arguments{"--target", c.target};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.exitCode, sim::kBadInput);
    EXPECT_TRUE(contains(ran.err, c.error)) << ran.err;
  }
}

TEST_F(SimRun, AnAgentThatIsNoModuleIsNamedInTheError) {
  const std::string notModule = write("agent.dll", "not a module\n");
  const Ran ran = run({"--synthetic"}, notModule.c_str());
  EXPECT_EQ(ran.exitCode, sim::kBadInput);
  const std::string start = "trelvane-sim: cannot load the agent module " + notModule + ": ";
  const std::string end = "; build it (scripts/build) or give its path with --agent\n";
  ASSERT_EQ(ran.err.rfind(start, 0), 0u) << ran.err;
  // Ends the test here if it fails, because the lengths below are unsigned: with err shorter than
  // start and end together, the subtraction for reason would wrap to a huge count.
  ASSERT_GE(ran.err.size(), start.size() + end.size()) << ran.err;
  EXPECT_EQ(ran.err.substr(ran.err.size() - end.size()), end) << ran.err;
  // The system's words, with no place of theirs left unfilled.
  const std::string reason = ran.err.substr(start.size(), ran.err.size() - start.size() - end.size());
  EXPECT_NE(reason, "");
  // Windows message texts can hold inserts such as %1 for a file's name, so a percent sign in the
  // reason means one was left unfilled.
  EXPECT_EQ(reason.find('%'), std::string::npos) << reason;
}

// A module named without a folder is the one in the current folder, as for any other file.
TEST_F(SimRun, AnAgentNamedWithoutAFolderIsTheOneInTheCurrentFolder) {
  fs::copy_file(HISTOGRAM_MODULE_PATH, dir / "myagent.module");
  // The current folder belongs to the whole process, so it is put back straight after the run,
  // before the checks, for the tests that follow.
  const fs::path caller = fs::current_path();
  fs::current_path(dir);
  // On POSIX, dlopen looks for a name without a slash on the library search path, so a bare name
  // passed straight to it would not reach this copy.
  const Ran ran = run({"--list-options"}, "myagent.module");
  fs::current_path(caller);
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_EQ(ran.out.rfind("agent myagent.module\n", 0), 0u) << ran.out;
}

TEST_F(SimRun, AnEmptyTargetIsFilledForReadsToo) {
  const std::string target = write("empty.bin", "");
  // With 100 percent reads the commands write nothing, so the growth from 0 to 1048576 bytes has
  // to come from the fill. A file of 0 bytes is filled, while one of 3 bytes is refused.
  const Ran ran = run({"--target", target, "--region", "1M", "--read-percent", "100", "--ops", "300", "--set",
                       "Datafile Path=" + path("h.dat"), "--set", "Sampling Resolution=1"});
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(ran.err, "filled the empty target " + target + " (1048576 bytes)\n")) << ran.err;
  EXPECT_EQ(fs::file_size(target), 1u << 20);
}
}  // namespace
