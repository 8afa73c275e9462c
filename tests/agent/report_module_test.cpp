// The end-of-test report through the loaded module: test start, commands and test end as the host
// calls them, the data file and the plot file as they land on disk, the event log, and the plotter
// started through a stand-in gnuplot below QAX_PATH.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "support/fake_gnuplot.h"
#include "support/gnuplot_check.h"
#include "support/module_host.h"
#include "support/plot_header.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using standin::LogMessage;
using trelvane::LOG_INFO;
using trelvane::LOG_WARNING;

class ReportModule : public ::testing::Test, public ModuleHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    fs::create_directories(folder.root / "report dir");
    set("Datafile Path", dataPath);
    set("Max Num Points", "10");
  }

  // Test start, 100 warm-up commands of 5 ms that count for nothing, then: reads of k * 100 + 50 us
  // for k = 0 to 29 (bins 0 to 29), five writes of 1550 us (bin 15), a read of 2.1 s and a write of
  // 2.5 s. Ends at operation 137.
  void startAndRunCommands() {
    ASSERT_EQ(table.onTestStart(&context, config, drive), 0);
    const auto frequency = drive->counterFrequency;
    unsigned long long op = 0;
    const auto complete = [&](unsigned long long us, bool isRead) {
      hostDrive.variable("LastTagID") = static_cast<unsigned>(op % 32);
      hostDrive.variable("LastStatusByte") = 0;
      hostDrive.variable("ReadDataIsValid") = isRead ? 1 : 0;
      context.opCount = ++op;
      context.commandTicks = us * frequency / 1000000;
      ASSERT_EQ(table.onCommandComplete(&context, config, drive), 0);
    };
    testing::internal::CaptureStdout();
    for (int i = 0; i < 100; ++i) complete(5000, i % 2 == 0);
    for (unsigned long long k = 0; k < 30; ++k) complete(k * 100 + 50, true);
    for (int i = 0; i < 5; ++i) complete(1550, false);
    complete(2100000, true);
    complete(2500000, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Longer Time: 2100000 us\nLonger Time: 2500000 us\n");
  }

  // Test end; returns what went to standard output.
  std::string end(unsigned long long opCount, int testStatus) {
    context.opCount = opCount;
    testing::internal::CaptureStdout();
    table.onTestEnd(&context, config, drive, testStatus);
    return testing::internal::GetCapturedStdout();
  }

  // No plot file; and no plotter, which the exact messages show as well (every start is logged).
  void expectNoPlotStage() {
    EXPECT_FALSE(fs::exists(plotPath));
    EXPECT_FALSE(folder.plotterRan());
  }

  FakeGnuplotFolder folder{"report module test"};
  ScopedEnv qaxPath{"QAX_PATH", folder.tools.string()};
  const std::string dataPath = (folder.root / "report dir" / "run1.dat").string();
  const std::string plotPath = (folder.root / "report dir" / "run1.plt").string();
  const std::string tailBase = (folder.root / "report dir" / "run1").string();

  // The tail stage's messages after the plot stage: one line per direction with commands, where the
  // QoS files are, and where the exceedance script is when there is one.
  std::vector<LogMessage> tailMessages(std::vector<std::string> directionLines, bool exceedanceScript,
                                       const std::string& base) const {
    std::vector<LogMessage> messages;
    for (const std::string& line : directionLines) messages.push_back({LOG_INFO, line});
    messages.push_back({LOG_INFO, "QoS summary written to: " + base + ".qos.json and " + base + ".qos.txt"});
    if (exceedanceScript)
      messages.push_back({LOG_INFO, "Exceedance GNUPlot control file written to: " + base + ".exceedance.plt"});
    messages.push_back({LOG_INFO, "Timeline written to: " + base + ".timeline.dat"});
    if (exceedanceScript)
      messages.push_back({LOG_INFO, "Timeline GNUPlot control file written to: " + base + ".timeline.plt"});
    messages.push_back({LOG_INFO, "Histogram log (fio's format) written to: " + base + ".clat_hist.log"});
    messages.push_back({LOG_INFO, "Report page written to: " + base + ".report.html"});
    return messages;
  }
  // The same after startAndRunCommands().
  std::vector<LogMessage> tailMessagesOfTheRun(bool exceedanceScript = true) const {
    return tailMessages({"Read: 31 commands, p50 1.600 ms, p99 -, p99.9 -, p99.99 -, max 2100.000 ms",
                         "Write: 6 commands, p50 1.600 ms, p99 -, p99.9 -, p99.99 -, max 2500.000 ms"},
                        exceedanceScript, tailBase);
  }
};

// The messages of `first` followed by those of `then`.
std::vector<LogMessage> operator+(std::vector<LogMessage> first, const std::vector<LogMessage>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST_F(ReportModule, WritesBothFilesLogsEachStepAndStartsThePlotter) {
  startAndRunCommands();
  EXPECT_EQ(end(137, 0), "Sampling Division = 3\n");

  // Bins in groups of 3 (30 non-empty bins, at most 10 points), then the exact long times.
  EXPECT_EQ(fileContents(dataPath),
            "               0.000          3          .\n"
            "               0.300          3          .\n"
            "               0.600          3          .\n"
            "               0.900          3          .\n"
            "               1.200          3          .\n"
            "               1.500          3          5\n"
            "               1.800          3          .\n"
            "               2.100          3          .\n"
            "               2.400          3          .\n"
            "               2.700          3          .\n"
            "            2100.000          1          .\n"
            "            2500.000          .          1\n");

  // The statistics count each bin with its own time: reads 0.0 to 2.9 ms and 2100 ms, writes five
  // of 1.5 ms and one of 2500 ms. Both deviations exceed their means: no arrows below 0.
  const std::string data = "'" + dataPath + "'";
  const std::string plot = fileContents(plotPath);
  EXPECT_EQ(plot, std::string(kPosixPlotHeader) +
                      "set logscale y\n"
                      "set arrow from 69.145,0.85 to 69.145,1.0 linestyle 3\n"
                      "set arrow from 446.057,0.85 to 446.057,1.0 linestyle 3\n"
                      "set arrow from 417.917,0.85 to 417.917,1.0 linestyle 4\n"
                      "set arrow from 1437.925,0.85 to 1437.925,1.0 linestyle 4\n"
                      "plot [-1.000:] [0.9:]  " +
                      data +
                      " using 1:2 with impulses title 'Read Times: mean=69.15 std=376.91' linestyle 1, \\\n"
                      "  " +
                      data +
                      " using 1:2 title '' linestyle 1, \\\n"
                      "  " +
                      data +
                      " using 1:3 with impulses title 'Write Times: mean=417.92 std=1020.01' linestyle 2, \\\n"
                      "  " +
                      data + " using 1:3 title '' linestyle 2 \n");
  EXPECT_EQ(gnuplotRenders(plot, folder.root / "render"), "");

  EXPECT_EQ(messagesFrom(0), (std::vector<LogMessage>{{LOG_INFO, "Histogram report of drive 1 goes to: " + dataPath},
                                                      {LOG_INFO, "Histogram Output Logged To: " + dataPath},
                                                      {LOG_INFO, "GNUPlot control file written to: " + plotPath},
                                                      {LOG_INFO, "gnuplot Launched successfully"}}) +
                                 tailMessagesOfTheRun());
  // Reads: one in each of bins 0 to 29 and one of 2.1 s; writes: five in bin 15 and one of 2.5 s.
  EXPECT_EQ(
      fileContents(tailBase + ".qos.txt"),
      "Completion times in ms; resolution 100 us.\n"
      "Percentiles and max are bin upper bounds, min a bin lower bound; times of 2 s or more are exact.\n"
      "mean_exact and std_exact are exact, from every command's counter ticks; the plot legend's mean and std, taken\n"
      "from bin lower edges, are mean_ms and stddev_ms in the JSON summary.\n"
      "p50_fine to p99.999_fine, whatever the resolution, are over the whole test: below 2 s the upper edges of buckets\n"
      "of 64 to each doubling of time (fio's histogram-log layout), at most 1/64 (1.6 %) above the true time from 64 ns\n"
      "on and at most 1 ns above it below 128 ns (1 ns reads 2 ns), never above max_exact, the longest command's exact\n"
      "time; from 2 s on exact, the long times the agent keeps. percentiles_fine_ms and max_exact_ms in the JSON summary.\n"
      "\"-\": too few commands for that percentile; mean and std of no command.\n"
      "\n"
      "       count  mean_exact  std_exact    min    p50    p90  p99  p99.9  p99.99  p99.999       max  p50_fine  p90_fine"
      "  p99_fine  p99.9_fine  p99.99_fine  p99.999_fine    max_exact\n"
      "Read      31      69.194    376.903  0.000  1.600  2.800    -      -       -        -  2100.000  1.556480  2.752512"
      "         -           -            -             -  2100.000000\n"
      "Write      6     417.958   1019.988  1.500  1.600      -    -      -       -        -  2500.000  1.556480         -"
      "         -           -            -             -  2500.000000\n"
      "All       37     125.750    529.019  0.000  1.600  2.900    -      -       -        -  2500.000  1.556480  2.850816"
      "         -           -            -             -  2500.000000\n"
      "\nSteady state of all commands: not judged, the timeline holds fewer than 5 whole rounds of 1 s.\n");
  EXPECT_NE(fileContents(tailBase + ".qos.json").find("\"read\": {\"count\": 31, "), std::string::npos);
  EXPECT_EQ(gnuplotRenders(fileContents(tailBase + ".exceedance.plt"), folder.root / "render"), "");
  EXPECT_EQ(folder.recorded(), (std::vector<std::string>{folder.program.string(), "-persist", plotPath, "/dev/null"}));
}

TEST_F(ReportModule, WhenNoReportIsMade) {
  struct Case {
    const char* name;
    unsigned long long opCount;
    int testStatus;
    std::vector<LogMessage> messages;
  };
  const Case cases[] = {
      {"test failed", 137, -1, {}},
      {"99 operations", 99, 0, {{LOG_WARNING, "OpCount must be >= 100 to create the histogram."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAndRunCommands();
    const std::size_t first = eventLog.messages().size();
    EXPECT_EQ(end(c.opCount, c.testStatus), "");
    EXPECT_EQ(messagesFrom(first), c.messages);
    EXPECT_EQ(fileContents(dataPath), "");  // as test start left it
    expectNoPlotStage();
  }
}

// 100 operations are enough for a report, though none of them is counted (only from 101 on).
TEST_F(ReportModule, WithoutGnuplotOnlyTheDataFile) {
  set("Create GNUPlot", "false");
  ASSERT_EQ(table.onTestStart(&context, config, drive), 0);
  EXPECT_EQ(end(100, 0), "Sampling Division = 1\n");
  EXPECT_EQ(fileContents(dataPath), "");
  EXPECT_EQ(messagesFrom(0), (std::vector<LogMessage>{{LOG_INFO, "Histogram report of drive 1 goes to: " + dataPath},
                                                      {LOG_INFO, "Histogram Output Logged To: " + dataPath}}) +
                                 tailMessages({}, false, tailBase));
  EXPECT_FALSE(fs::exists(tailBase + ".exceedance.plt"));
  expectNoPlotStage();
}

// Without gnuplot this report writes no exceedance pair, so an earlier report's pair must not stay
// beside its QoS files as if it were this one's. The plot file is not this report's business then.
TEST_F(ReportModule, WithoutGnuplotAnEarlierExceedancePairIsRemoved) {
  startAndRunCommands();
  end(137, 0);
  ASSERT_TRUE(fs::exists(tailBase + ".exceedance.dat"));
  ASSERT_TRUE(fs::exists(tailBase + ".exceedance.plt"));
  const std::string plot = fileContents(plotPath);
  set("Create GNUPlot", "false");
  startAndRunCommands();
  const std::size_t first = eventLog.messages().size();
  end(137, 0);
  const std::vector<LogMessage> removed = {
      {LOG_INFO, "Removed the exceedance file of an earlier report: " + tailBase + ".exceedance.dat"},
      {LOG_INFO, "Removed the exceedance file of an earlier report: " + tailBase + ".exceedance.plt"}};
  // The timeline's script of the earlier report goes too.
  // The page after them all.
  std::vector<LogMessage> tail = tailMessagesOfTheRun(false);
  const std::vector<LogMessage> timeline(tail.end() - 3, tail.end());
  tail.resize(tail.size() - 3);
  const std::vector<LogMessage> timelineRemoved = {
      timeline[0],
      {LOG_INFO, "Removed the timeline file of an earlier report: " + tailBase + ".timeline.plt"},
      timeline[1],
      timeline[2]};
  const std::vector<LogMessage> start = {{LOG_INFO, "Histogram Output Logged To: " + dataPath}};
  EXPECT_EQ(messagesFrom(first), start + tail + removed + timelineRemoved);
  EXPECT_FALSE(fs::exists(tailBase + ".timeline.plt"));
  EXPECT_TRUE(fs::exists(tailBase + ".timeline.dat"));
  EXPECT_FALSE(fs::exists(tailBase + ".exceedance.dat"));
  EXPECT_FALSE(fs::exists(tailBase + ".exceedance.plt"));
  EXPECT_EQ(fileContents(plotPath), plot);
  // Nothing to remove the next time: no message.
  startAndRunCommands();
  const std::size_t again = eventLog.messages().size();
  end(137, 0);
  EXPECT_EQ(messagesFrom(again), (std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + dataPath}}) +
                                     tailMessagesOfTheRun(false));
}

// Only a regular file at such a name is an earlier report's: a link stays, and so does the file it
// leads to, a link that leads nowhere and a folder, with no message.
TEST_F(ReportModule, WithoutGnuplotOnlyARegularFileIsTakenForAnEarlierReportsScript) {
  set("Create GNUPlot", "false");
  const fs::path script = tailBase + ".exceedance.plt";
  const fs::path elsewhere = folder.root / "kept.plt";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a link to a file", [&] { fs::create_symlink(elsewhere, script); }},
      {"a link that leads nowhere", [&] { fs::create_symlink(folder.root / "nowhere", script); }},
      {"a folder", [&] { fs::create_directory(script); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(elsewhere) << "kept\n";
    c.make();
    startAndRunCommands();
    const std::size_t first = eventLog.messages().size();
    end(137, 0);
    for (const LogMessage& message : messagesFrom(first))
      EXPECT_EQ(message.text.find(script.string()), std::string::npos);
    EXPECT_NE(fs::symlink_status(script).type(), fs::file_type::not_found);
    EXPECT_EQ(fileContents(elsewhere), "kept\n");
    fs::remove_all(script);
    fs::remove(elsewhere);
  }
}

// "Logscale X" is the plot's axis. It merges bin 0 into bin 1 where the plot needs it (the data
// file), but every figure of the tail is what the commands took: 300 writes of 50 us at 100 us bins
// are under 0.1 ms, not at least 0.1 ms.
TEST_F(ReportModule, LogscaleXChangesNoFigureOfTheTail) {
  const char* const suffixes[] = {".qos.json", ".exceedance.dat"};
  std::vector<std::string> tails[2];
  std::vector<LogMessage> logs[2];
  std::string data[2];
  for (const bool logscaleX : {false, true}) {
    SCOPED_TRACE(logscaleX ? "log x" : "linear x");
    set("Logscale X", logscaleX ? "true" : "false");
    ASSERT_EQ(table.onTestStart(&context, config, drive), 0);
    hostDrive.variable("LastStatusByte") = 0;
    hostDrive.variable("ReadDataIsValid") = 0;
    for (unsigned long long op = 101; op <= 400; ++op) {
      context.opCount = op;
      context.commandTicks = 50 * drive->counterFrequency / 1000000;
      ASSERT_EQ(table.onCommandComplete(&context, config, drive), 0);
    }
    const std::size_t first = eventLog.messages().size();
    end(400, 0);
    // The mean and the deviation are the plot legend's, from its bins' lower edges, as the files say.
    for (const char* suffix : suffixes) {
      tails[logscaleX].push_back(std::regex_replace(fileContents(tailBase + suffix),
                                                    std::regex("\"mean_ms\": [^,]*, \"stddev_ms\": [^,]*, "), ""));
    }
    logs[logscaleX] = messagesFrom(first);
    data[logscaleX] = fileContents(dataPath);
  }
  EXPECT_EQ(tails[true], tails[false]);
  // The same messages but for the plot's own path; the hint too.
  ASSERT_EQ(logs[true].size(), logs[false].size());
  EXPECT_EQ(logs[true][1].text, logs[false][1].text);
  EXPECT_EQ(data[false], "               0.000          .        300\n");
  EXPECT_EQ(data[true], "               0.100          .        300\n");
  EXPECT_EQ(tails[true][1],
            "# Write: time (ms), fraction of the 300 commands taking at least that long, their number\n"
            "0.000 1 300\n"
            "0.100 0 0\n");
  // The bins' edges (0.100) beside the buckets' figures and the exact maximum (0.050).
  EXPECT_NE(
      tails[true][0].find(
          "\"min_ms\": 0.000, \"max_ms\": 0.100,\n   \"max_exact_ms\": 0.050000, "
          "\"percentiles_fine_ms\": {\"50\": 0.050000, \"90\": 0.050000, \"99\": 0.050000, "
          "\"99.9\": null, \"99.99\": null, \"99.999\": null},\n   \"percentiles_fine_fio_ms\": {\"1\": 0.050000, "
          "\"5\": 0.050000, \"10\": 0.050000, \"20\": 0.050000, \"30\": 0.050000, \"40\": 0.050000, \"50\": 0.050000, "
          "\"60\": 0.050000, \"70\": 0.050000, \"80\": 0.050000, \"90\": 0.050000, \"95\": 0.050000, \"99\": 0.050000, "
          "\"99.5\": 0.050000, \"99.9\": null, \"99.95\": null, \"99.99\": null, \"99.999\": null},\n"
          "   \"percentiles_ms\": {\"50\": 0.100, "),
      std::string::npos)
      << tails[true][0];
}

// The buckets' percentiles and the exact maximum are what the commands took at any "Sampling
// Resolution": reads of 200 to 299 us, ten of each, whose bins' edges at 100 us say 0.300 ms for all.
TEST_F(ReportModule, TheBucketsPercentilesAreTheSameAtAnyResolution) {
  const std::regex fineLine("\n   \"max_exact_ms\": [^\n]*\n");
  const std::regex binLine("\n   \"percentiles_ms\": [^\n]*\n");
  const std::string fine =
      "\n   \"max_exact_ms\": 0.299000, \"percentiles_fine_ms\": {\"50\": 0.249856, \"90\": 0.290816, \"99\": 0.299000, "
      "\"99.9\": 0.299000, \"99.99\": null, \"99.999\": null},\n";
  const struct {
    const char* resolution;
    const char* bins;
  } cases[] = {
      {"1",
       "\n   \"percentiles_ms\": {\"50\": 0.250, \"90\": 0.290, \"99\": 0.299, \"99.9\": 0.300, \"99.99\": null, \"99.999\": null}},\n"},
      {"100",
       "\n   \"percentiles_ms\": {\"50\": 0.300, \"90\": 0.300, \"99\": 0.300, \"99.9\": 0.300, \"99.99\": null, \"99.999\": null}},\n"},
      {"1000",
       "\n   \"percentiles_ms\": {\"50\": 1.000, \"90\": 1.000, \"99\": 1.000, \"99.9\": 1.000, \"99.99\": null, \"99.999\": null}},\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    set("Sampling Resolution", c.resolution);
    ASSERT_EQ(table.onTestStart(&context, config, drive), 0);
    hostDrive.variable("LastStatusByte") = 0;
    hostDrive.variable("ReadDataIsValid") = 1;
    for (unsigned long long op = 101; op <= 1100; ++op) {
      context.opCount = op;
      context.commandTicks = (200 + op % 100) * drive->counterFrequency / 1000000;
      ASSERT_EQ(table.onCommandComplete(&context, config, drive), 0);
    }
    end(1100, 0);
    const std::string qos = fileContents(tailBase + ".qos.json");
    const std::string read = qos.substr(0, qos.find("\"write\": "));
    std::smatch found;
    ASSERT_TRUE(std::regex_search(read, found, fineLine)) << qos;
    EXPECT_EQ(found.str(), fine);
    ASSERT_TRUE(std::regex_search(read, found, binLine)) << qos;
    EXPECT_EQ(found.str(), c.bins);
  }
}

// Three drives: each writes its own files, and each report rewrites the table that compares them
// beside drive 1's files; drive 3's data file cannot be written, and its row says so.
TEST_F(ReportModule, TheDrivesTableComparesEachDrivesLatestReport) {
  set("Create GNUPlot", "false");
  HostedDrive& second = addDrive();
  HostedDrive& third = addDrive();
  HostedDrive* const all[] = {&drives.front(), &second, &third};
  const std::string dir = (folder.root / "report dir").string();
  // Drive 1: 1000 reads of 150 us; drive 2: ten of them of 950 us instead; drive 3: as drive 1.
  for (int d = 0; d < 3; ++d) {
    HostedDrive& on = *all[d];
    ASSERT_EQ(table.onTestStart(&on.context, config, on.record), 0);
    for (unsigned long long op = 101; op <= 1100; ++op) {
      const unsigned long long us = d == 1 && op > 1090 ? 950 : 150;
      ASSERT_EQ(complete(on, op, us * on.record->counterFrequency / 1000000, true), 0);
    }
  }
  fs::create_directory(dir + "/run1-drive3.dat.in-the-way");
  for (int d = 0; d < 3; ++d) {
    if (d == 2) {
      fs::remove(dir + "/run1-drive3.dat");
      fs::rename(dir + "/run1-drive3.dat.in-the-way", dir + "/run1-drive3.dat");
    }
    testing::internal::CaptureStdout();
    table.onTestEnd(&all[d]->context, config, all[d]->record, 0);
    testing::internal::GetCapturedStdout();
  }
  const std::vector<LogMessage>& secondLog = all[1]->eventLog.messages();
  ASSERT_GE(secondLog.size(), 2u);
  EXPECT_EQ(
      secondLog[secondLog.size() - 2],
      (LogMessage{LOG_INFO, "Drives table written to: " + tailBase + ".drives.txt and " + tailBase + ".drives.json"}));
  // The page of all drives after the table it shows.
  EXPECT_EQ(secondLog.back(), (LogMessage{LOG_INFO, "Drives page written to: " + tailBase + ".drives.html"}));
  const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
  EXPECT_EQ(std::regex_replace(fileContents(tailBase + ".drives.txt"), time, "2026-12-24T00:00:00Z"),
            "Latest report of each drive; times in ms. \"-\": too few commands for that percentile.\n"
            "\n"
            "drive  report   written               data file\n"
            "1      written  2026-12-24T00:00:00Z  " +
                dir +
                "/run1.dat\n"
                "2      written  2026-12-24T00:00:00Z  " +
                dir +
                "/run1-drive2.dat\n"
                "3      failed   2026-12-24T00:00:00Z  " +
                dir +
                "/run1-drive3.dat\n"
                "\n"
                "Read  count    p50    p99  p99.9  p99.99    max\n"
                "1      1000  0.200  0.200  0.200       -  0.200\n"
                "2      1000  0.200  0.200  1.000       -  1.000\n"
                "3     report failed\n"
                "\n"
                "Write  count  p50  p99  p99.9  p99.99  max\n"
                "1          0    -    -      -       -    -\n"
                "2          0    -    -      -       -    -\n"
                "3      report failed\n"
                "\n"
                "All  count    p50    p99  p99.9  p99.99    max\n"
                "1     1000  0.200  0.200  0.200       -  0.200\n"
                "2     1000  0.200  0.200  1.000       -  1.000\n"
                "3    report failed\n"
                "\n"
                "Slowest drive at p99.9 of all commands: drive 2, 1.000 ms, 5.00 times the median drive's (drive 1, "
                "0.200 ms).\n"
                "\n"
                "Steady state of all commands (SNIA PTS's rule; the shortest rounds of 1, 10 and 60 s that reached it; "
                "round, from: s):\n"
                "drive  steady      round  from  IOPS  p99.9\n"
                "1      not judged      -     -     -      -\n"
                "2      not judged      -     -     -      -\n"
                "3      report failed\n");
  // Each written drive's figures are those of its own QoS file.
  const std::string json = fileContents(tailBase + ".drives.json");
  for (const char* drive : {"run1", "run1-drive2"}) {
    SCOPED_TRACE(drive);
    const std::string qos = fileContents(dir + "/" + drive + ".qos.json");
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(qos, figures,
                                  std::regex("\"all\": \\{\"count\": ([0-9]+),.*\"max_ms\": ([0-9.]+),\n"
                                             "   \"max_exact_ms\": .*\n"
                                             "   \"percentiles_fine_fio_ms\": .*\n"
                                             "   \"percentiles_ms\": \\{\"50\": ([0-9.]+), \"90\": [0-9.]+, "
                                             "\"99\": ([0-9.]+), \"99.9\": ([0-9.]+)")));
    const std::string row = "\"all\": {\"count\": " + figures[1].str() + ", \"p50_ms\": " + figures[3].str() +
                            ", \"p99_ms\": " + figures[4].str() + ", \"p99.9_ms\": " + figures[5].str() +
                            ", \"p99.99_ms\": null, \"max_ms\": " + figures[2].str() + "}";
    EXPECT_NE(json.find("\"data_file\": \"" + dir + "/" + drive + ".dat\""), std::string::npos) << json;
    EXPECT_NE(json.find(row), std::string::npos) << row << "\n" << json;
  }
  EXPECT_NE(json.find("{\"drive\": 3, \"report\": \"failed\", \"written\": "), std::string::npos) << json;
  EXPECT_NE(json.find("\"slowest_p99.9\": {\"drives\": [2], \"p99.9_ms\": 1.000, \"median_drive\": 1, "
                      "\"median_p99.9_ms\": 0.200, \"times_median\": 5}}\n"),
            std::string::npos)
      << json;
  // The page links the pages these reports wrote, and none for drive 3, whose report wrote none (a
  // page of that name could only be an earlier run's).
  const std::string page = fileContents(tailBase + ".drives.html");
  EXPECT_NE(page.find("{\"drive\": 1, \"page\": \"run1.report.html\", \"series\": {"), std::string::npos);
  EXPECT_NE(page.find("{\"drive\": 2, \"page\": \"run1-drive2.report.html\", \"series\": {"), std::string::npos);
  EXPECT_NE(page.find("{\"drive\": 3, \"page\": null, \"series\": null}"), std::string::npos);
}

TEST_F(ReportModule, AFileThatFailsStopsTheReportThere) {
  const fs::path plotFile = plotPath;
  struct Case {
    const char* name;
    std::string dataPath;
    std::function<void()> afterTestStart;
    std::vector<LogMessage> messages;
  };
  const Case cases[] = {
      {"data file cannot be opened",
       dataPath,
       [&] {
         fs::remove(dataPath);
         fs::create_directory(dataPath);
       },
       {{LOG_WARNING, "Could not open histogram data file to create output data: " + dataPath}}},
      {"disk full under the data file",
       "/dev/full",
       [] {},
       {{LOG_WARNING, "Could not write histogram data file: /dev/full"}}},
      {"plot file cannot be opened", dataPath, [&] { fs::create_directory(plotFile); },
       std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + dataPath},
                               {LOG_WARNING, "Could not open GNUPlot output file for writing: " + plotPath}} +
           tailMessagesOfTheRun()},
      {"disk full under the plot file", dataPath, [&] { fs::create_symlink("/dev/full", plotFile); },
       std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + dataPath},
                               {LOG_WARNING, "Could not write GNUPlot output file: " + plotPath}} +
           tailMessagesOfTheRun()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataPath);
    fs::remove_all(plotFile);
    set("Datafile Path", c.dataPath);
    startAndRunCommands();
    c.afterTestStart();
    const std::size_t first = eventLog.messages().size();
    end(137, 0);
    EXPECT_EQ(messagesFrom(first), c.messages);
    EXPECT_FALSE(folder.plotterRan());
  }
  EXPECT_FALSE(fs::exists("/dev/full.plt"));
}

// What a name that holds no regular file is made of: a FIFO (with no reader, or with one that holds
// it open, as a process that reads it would), or a socket. Gone with the object.
class NotAFile {
 public:
  enum Kind { Fifo, FifoWithAReader, Socket };
  NotAFile(Kind kind, const std::string& path) : path_(path) {
    if (kind == Socket) {
      held_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      EXPECT_EQ(bind(held_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
      return;
    }
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    if (kind == FifoWithAReader) held_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  NotAFile(const NotAFile&) = delete;
  NotAFile& operator=(const NotAFile&) = delete;
  ~NotAFile() {
    if (held_ >= 0) close(held_);
    unlink(path_.c_str());
  }

  // Reads what a writer held up on the FIFO writes, so that a test end that waits on it ends.
  void drain() const {
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    char buffer[4096];
    if (reader >= 0) {
      while (read(reader, buffer, sizeof buffer) > 0) {
      }
      close(reader);
    }
  }

 private:
  std::string path_;
  int held_ = -1;
};

// Calls `call`, which must not wait on `there`: if it still runs after a minute, that is a failure,
// and `there` is read from until it returns, so that the test goes on.
template <typename Call>
auto callUnheld(const NotAFile& there, Call call) {
  auto called = std::async(std::launch::async, call);
  EXPECT_EQ(called.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "held up";
  while (called.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) there.drain();
  return called.get();
}

const char* const kKindNames[] = {"a FIFO", "a FIFO a reader holds open", "a socket"};
const char* const kKindWords[] = {"a FIFO (named pipe)", "a FIFO (named pipe)", "a socket"};

std::string refusal(const char* words) {
  return std::string(": it is ") + words +
         ", not a regular file, and a report is written only where it cannot be held up; remove it or set "
         "\"Datafile Path\" to another name";
}

// A data file that is no regular file stops the test at its start, and the message says what it is;
// nothing waits on it.
TEST_F(ReportModule, ADataFileThatIsNoRegularFileIsRefusedAtTestStart) {
  for (const NotAFile::Kind kind : {NotAFile::Fifo, NotAFile::FifoWithAReader, NotAFile::Socket}) {
    SCOPED_TRACE(kKindNames[kind]);
    fs::remove(dataPath);
    const NotAFile there(kind, dataPath);
    const std::size_t first = eventLog.messages().size();
    EXPECT_EQ(callUnheld(there, [&] { return table.onTestStart(&context, config, drive); }), trelvane::ERR_FILE_OPEN);
    EXPECT_EQ(messagesFrom(first),
              (std::vector<LogMessage>{{trelvane::LOG_ERROR, "Histogram: Could not open data file for writing: " +
                                                                 dataPath + refusal(kKindWords[kind])}}));
  }
}

// A report name that holds no regular file when the test ends: the file's own warning says what is
// there, the test end never waits on it, and the files before it are whole.
TEST_F(ReportModule, AReportNameThatIsNoRegularFileIsRefusedAtTestEnd) {
  struct Case {
    const char* suffix;
    const char* warning;  // before the file's path
  };
  const Case cases[] = {
      {".dat", "Could not open histogram data file to create output data: "},
      {".plt", "Could not open GNUPlot output file for writing: "},
      {".qos.json", "Could not write tail latency file: "},
      {".exceedance.dat", "Could not write tail latency file: "},
      {".clat_hist.log", "Could not write timeline file: "},
      {".report.html", "Could not write the report page: "},
  };
  for (const Case& c : cases) {
    for (const NotAFile::Kind kind : {NotAFile::Fifo, NotAFile::FifoWithAReader, NotAFile::Socket}) {
      SCOPED_TRACE(std::string(c.suffix) + " holding " + kKindNames[kind]);
      const std::string name = tailBase + c.suffix;
      startAndRunCommands();
      fs::remove(name);
      const NotAFile there(kind, name);
      const std::size_t first = eventLog.messages().size();
      callUnheld(there, [&] { return end(137, 0); });
      const std::vector<LogMessage> logged = messagesFrom(first);
      const LogMessage warning = {LOG_WARNING, c.warning + name + refusal(kKindWords[kind])};
      EXPECT_NE(std::find(logged.begin(), logged.end(), warning), logged.end()) << warning.text;
      if (std::string(c.suffix) != ".dat") {
        EXPECT_EQ(logged.front(), (LogMessage{LOG_INFO, "Histogram Output Logged To: " + dataPath}));
        EXPECT_NE(fileContents(dataPath), "");
      }
    }
  }
}

// A tail file that cannot be written is named in one warning; the data file, the plot file and the
// plotter start are as without it, and the other tail files are still written.
TEST_F(ReportModule, ATailFileThatFailsIsNamedAndChangesNothingElse) {
  startAndRunCommands();
  end(137, 0);
  const std::string data = fileContents(dataPath);
  const std::string plot = fileContents(plotPath);
  const std::vector<LogMessage> before = {{LOG_INFO, "Histogram Output Logged To: " + dataPath},
                                          {LOG_INFO, "GNUPlot control file written to: " + plotPath},
                                          {LOG_INFO, "gnuplot Launched successfully"},
                                          {LOG_INFO, tailMessagesOfTheRun()[0].text},
                                          {LOG_INFO, tailMessagesOfTheRun()[1].text}};
  const LogMessage qos = tailMessagesOfTheRun()[2];
  const LogMessage script = tailMessagesOfTheRun()[3];
  const LogMessage timelineData = tailMessagesOfTheRun()[4];
  const LogMessage timelinePlot = tailMessagesOfTheRun()[5];
  const LogMessage histogramLog = tailMessagesOfTheRun()[6];
  const LogMessage page = tailMessagesOfTheRun()[7];
  const std::vector<LogMessage> timeline = {timelineData, timelinePlot, histogramLog};
  struct Case {
    const char* suffix;
    bool asDirectory;  // else a link to a full disk
    std::vector<LogMessage> after;
  };
  const Case cases[] = {
      {".qos.json", true, {{LOG_WARNING, "Could not write tail latency file: " + tailBase + ".qos.json"}, script}},
      {".qos.txt", false, {{LOG_WARNING, "Could not write tail latency file: " + tailBase + ".qos.txt"}, script}},
      // The earlier report's script would draw this report's short data file: it goes.
      {".exceedance.dat",
       false,
       {qos,
        {LOG_WARNING, "Could not write tail latency file: " + tailBase + ".exceedance.dat"},
        {LOG_INFO, "Removed the exceedance file of an earlier report: " + tailBase + ".exceedance.plt"}}},
      {".exceedance.plt",
       true,
       {qos, {LOG_WARNING, "Could not write tail latency file: " + tailBase + ".exceedance.plt"}}},
      // As for the exceedance pair: no script of an earlier report beside a data file it did not write.
      {".timeline.dat",
       false,
       {qos,
        script,
        {LOG_WARNING, "Could not write timeline file: " + tailBase + ".timeline.dat"},
        {LOG_INFO, "Removed the timeline file of an earlier report: " + tailBase + ".timeline.plt"},
        histogramLog}},
      {".timeline.plt",
       true,
       {qos,
        script,
        timelineData,
        {LOG_WARNING, "Could not write timeline file: " + tailBase + ".timeline.plt"},
        histogramLog}},
      {".clat_hist.log",
       true,
       {qos,
        script,
        timelineData,
        timelinePlot,
        {LOG_WARNING, "Could not write timeline file: " + tailBase + ".clat_hist.log"}}},
      // The page comes last: every file before it is whole.
      {".report.html",
       true,
       {qos,
        script,
        timelineData,
        timelinePlot,
        histogramLog,
        {LOG_WARNING, "Could not write the report page: " + tailBase + ".report.html"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    const std::string failing = tailBase + c.suffix;
    fs::remove_all(failing);
    if (c.asDirectory) {
      fs::create_directory(failing);
    } else {
      fs::create_symlink("/dev/full", failing);
    }
    startAndRunCommands();
    const std::size_t first = eventLog.messages().size();
    end(137, 0);
    const std::string suffix = c.suffix;
    const bool timelineCase = suffix.find(".timeline") == 0 || suffix == ".clat_hist.log" || suffix == ".report.html";
    EXPECT_EQ(messagesFrom(first),
              before + c.after + (timelineCase ? std::vector<LogMessage>{} : timeline) +
                  (suffix == ".report.html" ? std::vector<LogMessage>{} : std::vector<LogMessage>{page}));
    EXPECT_EQ(fileContents(dataPath), data);
    EXPECT_EQ(fileContents(plotPath), plot);
    EXPECT_EQ(folder.recorded(),
              (std::vector<std::string>{folder.program.string(), "-persist", plotPath, "/dev/null"}));
    fs::remove_all(failing);
  }
}

// Drives share the configuration, so another drive's test may change it while this one runs: the
// report keeps to the bins as this test laid them out, finer or coarser settings alike.
TEST_F(ReportModule, TheReportKeepsTheGeometryTheTestStartedWith) {
  startAndRunCommands();
  end(137, 0);
  const std::string data = fileContents(dataPath);
  const std::string plot = fileContents(plotPath);
  struct Case {
    const char* option;
    const char* value;
  };
  const Case cases[] = {{"Sampling Resolution", "1"}, {"Sampling Resolution", "1000"}, {"Logscale X", "true"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.value);
    set("Sampling Resolution", "100");
    set("Logscale X", "false");
    startAndRunCommands();
    set(c.option, c.value);
    EXPECT_EQ(end(137, 0), "Sampling Division = 3\n");
    EXPECT_EQ(fileContents(dataPath), data);
    EXPECT_EQ(fileContents(plotPath), plot);
  }
}

// No counted command: 100 operations, all warm-up; or every command failed with "Discard Errors"
// set. The plot file is an empty frame that gnuplot draws as it stands.
TEST_F(ReportModule, AReportWithoutCommandsStillDraws) {
  for (const bool combined : {false, true}) {
    SCOPED_TRACE(combined ? "combined" : "split");
    set("Combine Stats", combined ? "true" : "false");
    ASSERT_EQ(table.onTestStart(&context, config, drive), 0);
    hostDrive.variable("LastStatusByte") = 2;
    for (unsigned long long op = 1; op <= 150; ++op) {
      context.opCount = op;
      context.commandTicks = 1000000;
      ASSERT_EQ(table.onCommandComplete(&context, config, drive), 0);
    }
    const std::size_t first = eventLog.messages().size();
    EXPECT_EQ(end(150, 0), "Sampling Division = 1\n");
    EXPECT_EQ(fileContents(dataPath), "");
    const std::string plot = fileContents(plotPath);
    EXPECT_NE(plot.find("plot [-1.000:2000.000] [0.9:10] NaN with dots title 'No commands counted'\n"),
              std::string::npos)
        << plot;
    EXPECT_EQ(gnuplotRenders(plot, folder.root / "render"), "");
    // The exceedance pair is this report's too: an empty frame, never an earlier report's curves.
    EXPECT_EQ(fileContents(tailBase + ".exceedance.dat"), "# No commands counted\n");
    EXPECT_EQ(gnuplotRenders(fileContents(tailBase + ".exceedance.plt"), folder.root / "render"), "");
    EXPECT_EQ(messagesFrom(first), (std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + dataPath},
                                                            {LOG_INFO, "GNUPlot control file written to: " + plotPath},
                                                            {LOG_INFO, "gnuplot Launched successfully"}}) +
                                       tailMessages({}, true, tailBase));
  }
}

// Half of a side's counted commands or more in bin 0: one warning for that side, and the report all
// the same. "Logscale X" changes nothing of it.
TEST_F(ReportModule, MostCommandsInTheFirstBinGiveAHintToResolveThem) {
  struct Case {
    const char* name;
    bool logscaleX;
    unsigned resolution;
    std::vector<unsigned long long> readsUs, writesUs;
    std::vector<LogMessage> warnings;
    std::vector<std::string> tailLines;
  };
  const std::string allFourWrites =
      "4 of 4 counted writes completed in under 100 us, within the first bin (0 to 100 us), so the histogram cannot "
      "tell their times apart; set \"Sampling Resolution\" lower to tell them apart";
  const Case cases[] = {
      {"all in bin 0",
       false,
       100,
       {},
       {50, 50, 99, 0},
       {{LOG_WARNING, allFourWrites}},
       {"Write: 4 commands, p50 0.100 ms, p99 -, p99.9 -, p99.99 -, max 0.100 ms"}},
      {"all in bin 0, log x",
       true,
       100,
       {},
       {50, 50, 99, 0},
       {{LOG_WARNING, allFourWrites}},
       {"Write: 4 commands, p50 0.100 ms, p99 -, p99.9 -, p99.99 -, max 0.100 ms"}},
      {"half in bin 0, a long time among the rest",
       false,
       100,
       {},
       {50, 60, 250, 2100000},
       {{LOG_WARNING,
         "2 of 4 counted writes completed in under 100 us, within the first bin (0 to 100 us), so the "
         "histogram cannot tell their times apart; set \"Sampling Resolution\" lower to tell them "
         "apart"}},
       {"Write: 4 commands, p50 0.100 ms, p99 -, p99.9 -, p99.99 -, max 2100.000 ms"}},
      {"fewer than half in bin 0",
       false,
       100,
       {},
       {50, 250, 350},
       {},
       {"Write: 3 commands, p50 0.300 ms, p99 -, p99.9 -, p99.99 -, max 0.400 ms"}},
      {"fewer than half in bin 0, log x",
       true,
       100,
       {},
       {10, 150, 250},
       {},
       {"Write: 3 commands, p50 0.200 ms, p99 -, p99.9 -, p99.99 -, max 0.300 ms"}},
      // Quick reads beside slow writes are as hidden as quick commands of one kind.
      {"quick reads, slow writes",
       false,
       100,
       {20, 20, 20, 20},
       {500, 500, 500, 500, 500, 500},
       {{LOG_WARNING,
         "4 of 4 counted reads completed in under 100 us, within the first bin (0 to 100 us), so the "
         "histogram cannot tell their times apart; set \"Sampling Resolution\" lower to tell them "
         "apart"}},
       {"Read: 4 commands, p50 0.100 ms, p99 -, p99.9 -, p99.99 -, max 0.100 ms",
        "Write: 6 commands, p50 0.600 ms, p99 -, p99.9 -, p99.99 -, max 0.600 ms"}},
      // No finer resolution to advise.
      {"within the finest bin",
       false,
       1,
       {},
       {0, 0, 0},
       {{LOG_WARNING,
         "3 of 3 counted writes completed in under 1 us, within the finest bin (0 to 1 us), so the "
         "histogram cannot tell their times apart"}},
       {"Write: 3 commands, p50 0.001 ms, p99 -, p99.9 -, p99.99 -, max 0.001 ms"}},
  };
  set("Create GNUPlot", "false");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set("Logscale X", c.logscaleX ? "true" : "false");
    set("Sampling Resolution", std::to_string(c.resolution));
    ASSERT_EQ(table.onTestStart(&context, config, drive), 0);
    const auto frequency = drive->counterFrequency;
    hostDrive.variable("LastStatusByte") = 0;
    unsigned long long op = 100;
    for (const bool isRead : {true, false}) {
      for (const unsigned long long us : isRead ? c.readsUs : c.writesUs) {
        hostDrive.variable("ReadDataIsValid") = isRead ? 1 : 0;
        context.opCount = ++op;
        context.commandTicks = us * frequency / 1000000;
        testing::internal::CaptureStdout();  // a long time's line
        ASSERT_EQ(table.onCommandComplete(&context, config, drive), 0);
        testing::internal::GetCapturedStdout();
      }
    }
    const std::size_t first = eventLog.messages().size();
    end(op, 0);
    std::vector<LogMessage> expected = {{LOG_INFO, "Histogram Output Logged To: " + dataPath}};
    expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(messagesFrom(first), expected + tailMessages(c.tailLines, false, tailBase));
  }
}

// A line break in the data file's name would end gnuplot's quoted string, and the rest of the name
// would run as gnuplot commands. Such a name gets its data file and a warning, but no plot file.
TEST_F(ReportModule, ADataFileNameGnuplotCannotReadGetsNoPlotFile) {
  // Relative, as a file name holds no "/": gnuplot would make it in its own folder, this test's.
  const std::string marker = "command_ran_" + std::to_string(getpid());
  const std::string name = (folder.root / "report dir").string() + "/x\nsystem \"touch " + marker + "\"\n#.dat";
  set("Datafile Path", name);
  startAndRunCommands();
  const std::size_t first = eventLog.messages().size();
  end(137, 0);
  EXPECT_FALSE(fileContents(name).empty());
  std::string shown = name;
  for (std::size_t at; (at = shown.find('\n')) != std::string::npos;) shown.replace(at, 1, "\\x0A");
  EXPECT_EQ(messagesFrom(first),
            (std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + shown},
                                     {LOG_WARNING, "No GNUPlot output file for " + shown +
                                                       ": gnuplot cannot read a file name that holds a control "
                                                       "character (shown here as \\xNN); set \"Datafile Path\" "
                                                       "to a name without one"}}) +
                tailMessages({"Read: 31 commands, p50 1.600 ms, p99 -, p99.9 -, p99.99 -, max 2100.000 ms",
                              "Write: 6 commands, p50 1.600 ms, p99 -, p99.9 -, p99.99 -, max 2500.000 ms"},
                             false, shown.substr(0, shown.size() - 4)));
  // The QoS files, but no exceedance script for such a name.
  EXPECT_FALSE(fileContents(name.substr(0, name.size() - 4) + ".qos.txt").empty());
  EXPECT_FALSE(fs::exists(name.substr(0, name.size() - 4) + ".exceedance.plt"));
  // Whatever plot file there is, gnuplot runs it here, with a data file at the name's first line,
  // so that gnuplot would go on to the next; the name's command must not run.
  std::ofstream(folder.root / "report dir" / "x") << "1 1 1\n";
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.root / "report dir")) {
    if (entry.path().extension() == ".plt") gnuplotRenders(fileContents(entry.path()), folder.root / "render");
  }
  EXPECT_FALSE(fs::exists(marker));
  fs::remove(marker);
  EXPECT_FALSE(folder.plotterRan());
}

// A relative plot file name beginning with "-" reaches gnuplot as a file, not as an option.
TEST_F(ReportModule, APlotFileNamedLikeAnOptionIsGivenAsAFile) {
  const fs::path before = fs::current_path();
  fs::current_path(folder.root / "report dir");
  set("Datafile Path", "-run.dat");
  startAndRunCommands();
  end(137, 0);
  EXPECT_EQ(folder.recorded(),
            (std::vector<std::string>{folder.program.string(), "-persist", "./-run.plt", "/dev/null"}));
  EXPECT_FALSE(fileContents(folder.root / "report dir" / "-run.plt").empty());
  fs::current_path(before);
}

}  // namespace

namespace {

// A data file named as gnuplot names its own inputs ("-" its inline data, "+" and "++" its sample
// grids, "<..." a command to run) is drawn from the file: each script the report writes reads it
// as "./NAME", and the real gnuplot draws them all without a word.
TEST_F(ReportModule, ADataFileNamedAsGnuplotsOwnInputsIsReadAsTheFile) {
  const fs::path before = fs::current_path();
  fs::current_path(folder.root / "report dir");
  const std::string marker = "command_ran_" + std::to_string(getpid());
  const std::vector<std::string> names = {"-", "+", "++", "<touch " + marker};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    set("Datafile Path", name);
    startAndRunCommands();
    end(137, 0);
    const std::string base = name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
    const std::string plot = fileContents(base + ".plt");
    EXPECT_NE(plot.find("'./" + name + "' using 1:2"), std::string::npos) << plot;
    for (const std::string& script : {base + ".plt", base + ".exceedance.plt", base + ".timeline.plt"}) {
      SCOPED_TRACE(script);
      EXPECT_EQ(gnuplotRenders(fileContents(script), folder.root / "render"), "");
    }
    EXPECT_FALSE(fs::exists(marker));
  }
  fs::current_path(before);
}

}  // namespace
