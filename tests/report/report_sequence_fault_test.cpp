// The end of a test under failing allocations (linked with the failing allocator): each failure
// ends the report with a warning, nothing escapes, and no step that did not finish is reported as
// done. (The host's log keeps every message, so block counts say nothing about leaks here.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "reliability/failing_allocator.h"
#include "report/report_sequence.h"
#include "support/fake_gnuplot.h"
#include "support/agent_host.h"

namespace {

using standin::LogMessage;

void expectEachFailureEndsTheReportWithAWarning(bool twoDrives) {
  FakeGnuplotFolder folder("test end allocation failure");
  ScopedEnv qaxPath("QAX_PATH", folder.tools.string());
  InProcessHost host;
  ASSERT_NO_FATAL_FAILURE(host.registerAll());
  if (twoDrives) host.addDrive();
  // Long enough that no path fits in a string's own small buffer.
  const std::string dataPath = (folder.root / "a data file path of some length" / "run1.dat").string();
  const std::string plotPath = (folder.root / "a data file path of some length" / "run1.plt").string();
  const std::string base = (folder.root / "a data file path of some length" / "run1").string();
  std::filesystem::create_directories(folder.root / "a data file path of some length");
  host.set("Datafile Path", dataPath);
  const unsigned long long ticksPerMs = host.drive->counterFrequency / 1000;
  // The same test before each end: the timeline's last window is closed at the test's end, where
  // the allocation may fail.
  const auto runTheTest = [&] {
    ASSERT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    testing::internal::CaptureStdout();
    for (unsigned long long op = 101; op <= 150; ++op) ASSERT_EQ(host.complete(op, ticksPerMs, op % 2 == 0), 0);
    ASSERT_EQ(host.complete(151, 2500 * ticksPerMs, true), 0);
    testing::internal::GetCapturedStdout();
  };

  std::vector<LogMessage> complete = {
      {trelvane::LOG_INFO, "Histogram Output Logged To: " + dataPath},
      {trelvane::LOG_INFO, "GNUPlot control file written to: " + plotPath},
      {trelvane::LOG_INFO, "gnuplot Launched successfully"},
      {trelvane::LOG_INFO,
       "Read: 26 commands, p50 1.100 ms, p99 -, p99.9 -, "
       "p99.99 -, max 2500.000 ms"},
      {trelvane::LOG_INFO,
       "Write: 25 commands, p50 1.100 ms, p99 -, p99.9 -, "
       "p99.99 -, max 1.100 ms"},
      {trelvane::LOG_INFO, "QoS summary written to: " + base + ".qos.json and " + base + ".qos.txt"},
      {trelvane::LOG_INFO, "Exceedance GNUPlot control file written to: " + base + ".exceedance.plt"},
      {trelvane::LOG_INFO, "Timeline written to: " + base + ".timeline.dat"},
      {trelvane::LOG_INFO, "Timeline GNUPlot control file written to: " + base + ".timeline.plt"},
      {trelvane::LOG_INFO, "Histogram log (fio's format) written to: " + base + ".clat_hist.log"},
      {trelvane::LOG_INFO, "Report page written to: " + base + ".report.html"}};
  const std::size_t pageAt = complete.size() - 1;
  const std::size_t tableAt = complete.size();
  if (twoDrives) {
    complete.push_back(
        {trelvane::LOG_INFO, "Drives table written to: " + base + ".drives.txt and " + base + ".drives.json"});
    complete.push_back({trelvane::LOG_INFO, "Drives page written to: " + base + ".drives.html"});
  }
  std::vector<LogMessage> withoutPage = complete;
  withoutPage.erase(withoutPage.begin() + static_cast<std::ptrdiff_t>(pageAt));
  bool sawPageFailure = false;
  bool sawViewFailure = false;
  bool sawTableFailure = false;
  bool sawTimelineFailure = false;
  long nth = 1;
  for (;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    ASSERT_NO_FATAL_FAILURE(runTheTest());
    const std::size_t first = host.eventLog.messages().size();
    testing::internal::CaptureStdout();
    failing_allocator::arm(nth);
    histogram::onTestEnd(&host.context, host.config, host.drive, 0);
    failing_allocator::disarm();
    testing::internal::GetCapturedStdout();
    const std::vector<LogMessage> all = host.eventLog.messages();
    std::vector<LogMessage> logged(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    // Memory that runs out for the timeline ends the timeline alone: a warning before its files,
    // and the report whole.
    const auto timelineWarning = std::find_if(logged.begin(), logged.end(), [](const LogMessage& message) {
      return message.text.rfind("The timeline ran out of memory at ", 0) == 0;
    });
    if (timelineWarning != logged.end()) {
      EXPECT_EQ(timelineWarning->severity, trelvane::LOG_WARNING);
      logged.erase(timelineWarning);
      EXPECT_EQ(logged, complete);
      sawTimelineFailure = true;
      continue;
    }
    // Memory that runs out for the page costs the page alone: a warning in its place, every other
    // file whole.
    const auto pageWarning = std::find_if(logged.begin(), logged.end(), [](const LogMessage& message) {
      return message.text.rfind("Could not write the report page: out of memory", 0) == 0;
    });
    if (pageWarning != logged.end()) {
      EXPECT_EQ(pageWarning - logged.begin(), static_cast<std::ptrdiff_t>(pageAt));
      EXPECT_EQ(pageWarning->severity, trelvane::LOG_WARNING);
      logged.erase(pageWarning);
      EXPECT_EQ(logged, withoutPage);
      // The page is written piece by piece: one that failed midway leaves neither itself nor its
      // aside file, and no earlier page stands in for it.
      EXPECT_FALSE(std::filesystem::exists(base + ".report.html"));
      for (const auto& entry : std::filesystem::directory_iterator(folder.root / "a data file path of some length")) {
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
      }
      sawPageFailure = true;
      continue;
    }
    if (!failing_allocator::failed()) {
      EXPECT_EQ(logged, complete);
      break;
    }
    // What was done is reported as done, then one warning; nothing after it.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().severity, trelvane::LOG_WARNING) << logged.back().text;
    ASSERT_LE(logged.size(), complete.size());
    for (std::size_t i = 0; i + 1 < logged.size(); ++i) EXPECT_EQ(logged[i], complete[i]);
    // Without its view of the histograms the report touches no file and says so first.
    if (logged.size() == 1 && logged[0].text ==
                                  "Could not finish the histogram report: out of memory; free some memory and run "
                                  "the test again") {
      sawViewFailure = true;
    }
    // The drives table's failure comes after the drive's whole report.
    if (logged.size() >= tableAt + 1 &&
        logged.back().text.rfind("Could not write the drives table: out of memory", 0) == 0) {
      sawTableFailure = true;
    }
  }
  ::testing::Test::RecordProperty("allocationFailuresInjected", static_cast<int>(nth - 1));
  EXPECT_GT(nth, 3);
  EXPECT_TRUE(sawViewFailure);
  EXPECT_TRUE(sawTimelineFailure);
  EXPECT_TRUE(sawPageFailure);
  EXPECT_EQ(sawTableFailure, twoDrives);
  folder.recorded();  // lets the last stand-in finish before its folder goes
}

// With one drive and with two, whose second drive's registration makes the first's report write
// the drives table too: a failure there costs the table, after the drive's own report is whole.
TEST(TestEndAllocationFailure, EachFailureEndsTheReportWithAWarning) {
  for (const bool twoDrives : {false, true}) {
    SCOPED_TRACE(twoDrives ? "two drives" : "one drive");
    expectEachFailureEndsTheReportWithAWarning(twoDrives);
  }
}

}  // namespace
