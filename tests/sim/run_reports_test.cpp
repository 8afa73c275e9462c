// The reports a run leaves through the built agent, and the PNGs drawn of them: each file this
// run's, exactly, and no earlier run's passing for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "rules/json.h"
#include "sim/outcome/summary.h"
#include "sim/run.h"
#include "sim_run_fixture.h"
#include "support/plot_header.h"
#include "support/data_file_counts.h"
#include "support/written_text.h"

namespace {

// 100 warm-up commands, then reads in bins 0 and 9, a write in bin 2, a failed read that is
// discarded, and long commands of 2.1 s and 2.5 s.
std::string reportTrace() {
  std::string trace = "# warm-up\n";
  for (int i = 0; i < 100; ++i) trace += "r,50000\n";
  return trace + "r,950000\nr,950999\nw,250000\nr,950000,5\nw,2100000000\nr,2500000000\nw,2500000000\nr,99999\n";
}

TEST_F(SimRun, AReplayedTraceGivesTheDataFileAndPlotFileExactly) {
  const std::string trace = write("trace.csv", reportTrace());
  const std::string data = path("h.dat");
  const Ran ran = run({"--replay", trace, "--drives", "2", "--set", "Datafile Path=" + data});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;

  // Both drives replay the trace, each into files of its own: the second drive's are marked -drive2.
  const std::string dataText = dataFileAsWritten(
      "               0.000          1          .\n"
      "               0.200          .          1\n"
      "               0.900          2          .\n"
      "            2100.000          .          1\n"
      "            2500.000          1          1\n");
  const auto plotText = [](const std::string& dataPath) {
    const std::string d = "'" + dataPath + "'";
    return plotFileAsWritten(std::string(kPosixPlotHeader) +
                             "set logscale y\n"
                             "set arrow from 625.450,0.85 to 625.450,1.0 linestyle 3\n"
                             "set arrow from 1875.150,0.85 to 1875.150,1.0 linestyle 3\n"
                             "set arrow from 1533.400,0.85 to 1533.400,1.0 linestyle 4\n"
                             "set arrow from 2876.168,0.85 to 2876.168,1.0 linestyle 4\n"
                             "set arrow from 190.632,0.85 to 190.632,1.0 linestyle 4\n"
                             "plot [-1.000:] [0.9:]  " +
                             d +
                             " using 1:2 with impulses title 'Read Times: mean=625.45 std=1249.70' linestyle 1, \\\n"
                             "  " +
                             d +
                             " using 1:2 title '' linestyle 1, \\\n"
                             "  " +
                             d +
                             " using 1:3 with impulses title 'Write Times: mean=1533.40 std=1342.77' linestyle 2, \\\n"
                             "  " +
                             d + " using 1:3 title '' linestyle 2 \n");
  };
  EXPECT_EQ(fileText(data), dataText);
  EXPECT_EQ(fileText(path("h.plt")), plotText(data));
  EXPECT_EQ(fileText(path("h-drive2.dat")), dataText);
  EXPECT_EQ(fileText(path("h-drive2.plt")), plotText(path("h-drive2.dat")));
  // Each drive's paths as its messages named them, in drive order, then the table of both.
  EXPECT_EQ(ran.out, "data file: " + data + "\nplot file: " + path("h.plt") +
                         "\nreport page: " + path("h.report.html") + "\ndata file: " + path("h-drive2.dat") +
                         "\nplot file: " + path("h-drive2.plt") + "\nreport page: " + path("h-drive2.report.html") +
                         "\ndrives table: " + path("h.drives.txt") + "\ndrives table json: " + path("h.drives.json") +
                         "\ndrives page: " + path("h.drives.html") + "\n");
}

TEST_F(SimRun, ANonZeroTestStatusLeavesNoReport) {
  const std::string trace = write("trace.csv", reportTrace());
  const Ran ran = run({"--replay", trace, "--test-status", "-1", "--set", "Datafile Path=" + path("h.dat")});
  EXPECT_EQ(ran.exitCode, sim::kNoReport) << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: this run makes no report: the tests end with status -1 (--test-status)"))
      << ran.err;
  EXPECT_EQ(fileText(path("h.dat")), "");  // as the test start left it
  EXPECT_FALSE(fs::exists(path("h.plt")));
  EXPECT_EQ(ran.out, "");
}

TEST_F(SimRun, ASeededSyntheticRunGivesByteIdenticalFiles) {
  const std::string data = path("h.dat");
  const auto files = [&](const std::string& seed) {
    const Ran ran = run({"--synthetic", "--seed", seed, "--drives", "3", "--ops", "4000", "--long-percent", "0.5",
                         "--fail-percent", "2", "--set", "Discard Errors=false", "--set", "Sampling Resolution=10",
                         "--set", "Datafile Path=" + data});
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    std::string text = fileText(data) + "\n--- plot ---\n" + fileText(path("h.plt"));
    // Every file of each drive's report that does not follow the clock, as docs/trelvane-sim.md
    // lists them; of the QoS JSON what comes before its timeline, whose windows are of real time
    // (a slow machine may take more than the first second).
    for (const std::string base : {"h", "h-drive2", "h-drive3"}) {
      for (const char* ending : {".dat", ".plt", ".qos.txt", ".exceedance.dat", ".exceedance.plt"}) {
        text += "\n--- " + base + ending + " ---\n" + fileText(path(base + ending));
      }
      const std::string qos = fileText(path(base + ".qos.json"));
      text += "\n--- " + base + ".qos.json ---\n" + qos.substr(0, qos.find("\"timeline\": "));
    }
    return text;
  };
  const std::string first = files("11");
  EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 20);
  EXPECT_EQ(files("11"), first);
  EXPECT_NE(files("12"), first);
}

TEST_F(SimRun, ARealIoRunCountsEveryCommandPastTheWarmUp) {
  const std::string data = path("h.dat");
  // Failed commands are counted too, so the count holds whatever the device does.
  const Ran ran = run({"--target", path("target.bin"), "--region", "8M", "--ops", "3000", "--drives", "2", "--set",
                       "Datafile Path=" + data, "--set", "Sampling Resolution=1", "--set", "Discard Errors=false"});
  std::uint64_t total = 0;
  for (const std::string& line : lines(fileText(data))) total += countsOf(line);
  EXPECT_EQ(total, 2900u);
  EXPECT_TRUE(contains(ran.err, "[INFO] Histogram Output Logged To: " + data + "\n")) << ran.err;
}

TEST_F(SimRun, ARealIoRunLeavesAPngOfTheHistogram) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
  const Ran ran = run({"--target", path("target.bin"), "--region", "8M", "--ops", "1000", "--set",
                       "Datafile Path=" + path("h.dat"), "--png", path("h.png")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.out, "png file:  " + path("h.png") + "\n")) << ran.out;
  EXPECT_EQ(fileText(path("h.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The exceedance plot beside it.
  EXPECT_TRUE(contains(ran.out, "exceedance png: " + path("h.exceedance.png") + "\n")) << ran.out;
  EXPECT_EQ(fileText(path("h.exceedance.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(SimRun, EachOfFourDrivesKeepsItsOwnReportAndSummary) {
  const std::string json = path("s.json");
  const Ran ran = run({"--synthetic", "--drives", "4", "--ops", "2000", "--set", "Datafile Path=" + path("h.dat"),
                       "--summary-json", json});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string summary = withLf(fileText(json));
  const std::string bases[] = {"h", "h-drive2", "h-drive3", "h-drive4"};
  std::string out;
  std::vector<std::string> qos;
  for (unsigned drive = 0; drive < 4; ++drive) {
    SCOPED_TRACE(bases[drive]);
    const std::string data = path(bases[drive] + ".dat");
    EXPECT_TRUE(
        contains(ran.err, "[INFO] Histogram report of drive " + std::to_string(drive + 1) + " goes to: " + data + "\n"))
        << ran.err;
    EXPECT_NE(fileText(data), "");
    qos.push_back(withLf(fileText(path(bases[drive] + ".qos.json"))));
    while (!qos.back().empty() && qos.back().back() == '\n') qos.back().pop_back();
    ASSERT_NE(qos.back(), "");
    // Its entry in the summary holds its own files, its own QoS summary and that summary's timeline.
    EXPECT_TRUE(contains(summary, "{\"drive\": " + std::to_string(drive + 1) + ", ")) << summary;
    const std::string timeline = timelineOfQos(qos.back());
    ASSERT_EQ(timeline.rfind("{\"window_s\": 1, \"windows\": ", 0), 0u) << qos.back();
    EXPECT_TRUE(contains(summary, "\"report\": \"written\", \"dataFile\": " + rules::jsonString(data) +
                                      ", \"plotFile\": " + rules::jsonString(path(bases[drive] + ".plt")) +
                                      ", \"reportPage\": " + rules::jsonString(path(bases[drive] + ".report.html")) +
                                      ", \"qos\": " + qos.back() + ", \"timeline\": " + timeline + "}"))
        << summary;
    out += "data file: " + data + "\nplot file: " + path(bases[drive] + ".plt") +
           "\nreport page: " + path(bases[drive] + ".report.html") + "\n";
  }
  // Each drive had commands of its own.
  for (unsigned a = 0; a < 4; ++a) {
    for (unsigned b = a + 1; b < 4; ++b) EXPECT_NE(qos[a], qos[b]) << a << " and " << b;
  }
  EXPECT_EQ(ran.out, out + "drives table: " + path("h.drives.txt") + "\ndrives table json: " + path("h.drives.json") +
                         "\ndrives page: " + path("h.drives.html") + "\n");
}

// Files an earlier run left at the report's names are that run's: only what this run's agent
// logged writing is drawn or put in the summary.
#if !defined(_WIN32)
// A dangling link at a report's name is written through, whatever the file: the file it names is
// made with the report's text and the link stays, as the data file's is; no file of the report
// takes the link's place, and nothing written aside is left.
TEST_F(SimRun, ADanglingLinkAtEveryReportNameIsWrittenThrough) {
  struct Case {
    std::string name;
    std::string starts;  // the made file's text begins so
  };
  const Case cases[] = {
      {"h.dat", "   "},
      {"h.plt", "reset\n"},
      {"h.qos.json", "{"},
      {"h.qos.txt", "Completion times in ms; "},
      {"h.exceedance.dat", "# "},
      {"h.exceedance.plt", "reset\n"},
      {"h.timeline.dat", "# "},
      {"h.timeline.plt", "reset\n"},
      {"h.clat_hist.log", ""},
      {"h.report.html", "<!DOCTYPE html>"},
      {"h-drive2.qos.json", "{"},
      {"h-drive2.report.html", "<!DOCTYPE html>"},
      {"h.drives.txt", ""},
      {"h.drives.json", "{"},
      {"h.drives.html", "<!DOCTYPE html>"},
      {"s.json", "{"},
  };
  fs::create_directories(dir / "made");
  for (const Case& c : cases) fs::create_symlink("made/../made/" + c.name, dir / c.name);
  const Ran ran = run({"--synthetic", "--ops", "300", "--drives", "2", "--seed", "7", "--set",
                       "Datafile Path=" + path("h.dat"), "--summary-json", path("s.json")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  std::vector<std::string> expectedNames;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectedNames.push_back(c.name);
    EXPECT_TRUE(fs::is_symlink(dir / c.name));
    EXPECT_EQ(fs::read_symlink(dir / c.name), "made/../made/" + c.name);
    const fs::path made = dir / "made" / c.name;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
    const std::string text = fileText(made);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.compare(0, c.starts.size(), c.starts), 0) << text.substr(0, 80);
  }
  std::vector<std::string> madeNames;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "made")) {
    madeNames.push_back(entry.path().filename().string());
  }
  std::sort(expectedNames.begin(), expectedNames.end());
  std::sort(madeNames.begin(), madeNames.end());
  // Only the linked names are made there; the report's other files stand beside the links.
  EXPECT_EQ(madeNames, expectedNames);
}
#endif

TEST_F(SimRun, AnEarlierRunsTailFileIsNotSummed) {
  // An agent that announces a data file and nothing else, beside an earlier run's tail file.
  write("h.qos.json", "{\"count\": 1234}\n");
  const Ran ran =
      run({"--synthetic", "--ops", "150", "--set", "Report Path=" + path("h.dat"), "--summary-json", path("s.json")},
          RECORDING_AGENT_PATH);
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(withLf(fileText(path("s.json"))),
                       "\"report\": \"written\", \"dataFile\": " + rules::jsonString(path("h.dat")) + "}\n"))
      << fileText(path("s.json"));
}

#if !defined(_WIN32)
// After a run that drew both PNGs, a run whose report has less to draw, or that cannot draw, leaves
// this run's drawings or no PNG at all at their names, and no drawing begun.
TEST_F(SimRun, AnEarlierRunsPngsNeverPassForThisRuns) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
  const fs::path failing = dir / "failing-gnuplot";
  fs::create_directories(failing);
  std::ofstream(failing / "gnuplot") << "#!/bin/sh\n"
                                        "out=$(printf '%s' \"$2\" | /bin/sed -n \"s/.*set output '\\(.*\\)'$/\\1/p\")\n"
                                        "printf 'half a PNG' > \"$out\"; echo 'fake: out of memory' >&2; exit 1\n";
  fs::permissions(failing / "gnuplot", fs::perms::owner_all);
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    const char* programs;  // PATH for the second run; null: as it is
    int exitCode;
    std::string out;
    std::string err;  // a line standard error holds
    bool png;         // this run drew the PNG
    bool beside;      // and the exceedance and timeline PNGs beside it
  };
  const std::string data = path("h.dat");
  const std::string png = path("h.png");
  const std::string exceedancePng = path("h.exceedance.png");
  const std::string timelinePng = path("h.timeline.png");
  const std::string removed =
      ", a PNG that this run did not draw, so that it is not taken for a drawing of this run's "
      "report\n";
  const std::string paths =
      "data file: " + data + "\nplot file: " + path("h.plt") + "\nreport page: " + path("h.report.html") + "\n";
  const Case cases[] = {
      // No command counted: the report's exceedance and timeline scripts draw empty frames, this run's.
      {"every command failed",
       {"--fail-percent", "100"},
       nullptr,
       sim::kSuccess,
       paths + "png file:  " + png + "\nexceedance png: " + exceedancePng + "\ntimeline png: " + timelinePng + "\n",
       "[INFO] Exceedance GNUPlot control file written to: " + path("h.exceedance.plt") + "\n",
       true,
       true},
      {"no gnuplot",
       {},
       "/nonexistent",
       sim::kCallbackFailed,
       paths,
       "trelvane-sim: cannot run gnuplot to draw " + png + ": it is not on PATH",
       false,
       false},
      {"gnuplot failed",
       {},
       "failing-gnuplot",
       sim::kCallbackFailed,
       paths,
       "trelvane-sim: gnuplot did not draw " + png + " from " + path("h.plt") + ": fake: out of memory\n",
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> arguments{"--synthetic",           "--ops", "1000", "--set",
                                             "Datafile Path=" + data, "--png", png,    "--summary-json",
                                             path("s.json")};
    const Ran healthy = run(arguments);
    ASSERT_EQ(healthy.exitCode, sim::kSuccess) << healthy.err;
    ASSERT_TRUE(contains(healthy.out, "exceedance png: " + exceedancePng + "\ntimeline png: " + timelinePng + "\n"))
        << healthy.out;
    const std::string earlier[] = {fileText(png), fileText(exceedancePng), fileText(timelinePng)};

    std::vector<std::string> second = arguments;
    second.insert(second.end(), c.arguments.begin(), c.arguments.end());
    const char* const programs = std::getenv("PATH");
    const std::string saved = programs != nullptr ? programs : "";
    if (c.programs != nullptr) {
      setenv("PATH", c.programs[0] == '/' ? c.programs : path(c.programs).c_str(), 1);
    }
    const Ran ran = run(second);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    EXPECT_EQ(ran.out, c.out);
    EXPECT_TRUE(contains(ran.err, c.err)) << ran.err;
    EXPECT_TRUE(contains(fileText(path("s.json")), "\"exitStatus\": " + std::to_string(c.exitCode) + ","))
        << fileText(path("s.json"));
    const std::pair<std::string, bool> drawings[] = {{png, c.png}, {exceedancePng, c.beside}, {timelinePng, c.beside}};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& [file, drawn] = drawings[i];
      SCOPED_TRACE(file);
      EXPECT_EQ(fs::exists(file), drawn);
      if (drawn) {
        EXPECT_EQ(fileText(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_NE(fileText(file), earlier[i]);
      } else {
        EXPECT_TRUE(contains(ran.err, "trelvane-sim: removed " + file + removed)) << ran.err;
      }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      EXPECT_FALSE(contains(entry.path().filename().string(), ".part")) << entry.path();
    }
  }
}

// With several drives, --png draws drive 1's plot and exceedance script: a stand-in gnuplot draws
// the name of the script it was given.
TEST_F(SimRun, WithSeveralDrivesThePngsAreDriveOnes) {
  const fs::path programs = dir / "naming-gnuplot";
  fs::create_directories(programs);
  std::ofstream(programs / "gnuplot")
      << "#!/bin/sh\n"
         "out=$(printf '%s' \"$2\" | /bin/sed -n \"s/.*set output '\\(.*\\)'$/\\1/p\")\n"
         "printf '\\211PNG\\r\\n\\032\\n%s\\000\\000\\000\\000IEND\\256B`\\202' \"$3\" > \"$out\"\n";
  fs::permissions(programs / "gnuplot", fs::perms::owner_all);
  const char* const search = std::getenv("PATH");
  const std::string saved = search != nullptr ? search : "";
  setenv("PATH", programs.c_str(), 1);
  const Ran ran = run({"--synthetic", "--drives", "3", "--ops", "500", "--set", "Datafile Path=" + path("h.dat"),
                       "--png", path("h.png")});
  setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  EXPECT_EQ(fileText(path("h.png")), signature + path("h.plt") + end);
  EXPECT_EQ(fileText(path("h.exceedance.png")), signature + path("h.exceedance.plt") + end);
  EXPECT_TRUE(contains(ran.out, "png file:  " + path("h.png") + "\nexceedance png: " + path("h.exceedance.png") + "\n"))
      << ran.out;
}

#endif

}  // namespace
