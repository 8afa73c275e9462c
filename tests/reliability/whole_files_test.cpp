// Every file that the report adds to the data and plot files is whole or absent, whatever fails
// under it (linked with the failing file system): its opening, its writing on a disk that fills
// up, or its move into place. The folder then holds no part of a file, no temporary, and no file
// of an earlier report at that name unless the warning says so; the warning names the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "reliability/failing_files.h"
#include "report/report_sequence.h"
#include "report/text_file.h"
#include "support/agent_host.h"
#include "support/fake_gnuplot.h"

namespace {

namespace fs = std::filesystem;
using failing_files::Fault;
using standin::LogMessage;

std::string fileContents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The names in a folder.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class WholeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(host.registerAll());
    // A second drive, so that the report writes the drives table too.
    host.addDrive();
    fs::create_directories(reportDir);
    host.set("Datafile Path", (reportDir / "run1.dat").string());
  }

  // A test of drive 1 and its end, with `fault` armed for the file `name` during the end; the
  // messages of the end.
  std::vector<LogMessage> runTest(const Fault* fault = nullptr, const std::string& name = "") {
    EXPECT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    const unsigned long long ticksPerMs = host.drive->counterFrequency / 1000;
    testing::internal::CaptureStdout();
    for (unsigned long long op = 1; op <= 300; ++op) host.complete(op, (op % 5 + 1) * ticksPerMs, op % 2 == 0);
    const std::size_t first = host.eventLog.messages().size();
    if (fault != nullptr) failing_files::arm(*fault, (reportDir / name).string());
    histogram::onTestEnd(&host.context, host.config, host.drive, 0);
    failing_files::disarm();
    testing::internal::GetCapturedStdout();
    return host.messagesFrom(first);
  }

  FakeGnuplotFolder folder{"whole files test"};
  ScopedEnv qaxPath{"QAX_PATH", folder.tools.string()};
  const fs::path reportDir = folder.root / "report dir";
  InProcessHost host;
};

TEST_F(WholeFiles, AnAddedFileThatFailsIsAbsentOrTheEarlierReportsAndItsWarningSaysWhich) {
  struct AddedFile {
    const char* name;
    const char* warning;                  // before the file's path
    std::vector<std::string> goesWithIt;  // what an earlier report left that goes when this file is not written
  };
  const AddedFile files[] = {
      {"run1.qos.json", "Could not write tail latency file: ", {}},
      {"run1.qos.txt", "Could not write tail latency file: ", {}},
      {"run1.exceedance.dat", "Could not write tail latency file: ", {"run1.exceedance.plt"}},
      {"run1.exceedance.plt", "Could not write tail latency file: ", {}},
      {"run1.timeline.dat", "Could not write timeline file: ", {"run1.timeline.plt"}},
      {"run1.timeline.plt", "Could not write timeline file: ", {}},
      {"run1.clat_hist.log", "Could not write timeline file: ", {}},
      {"run1.drives.txt", "Could not write the drives table: ", {}},
      {"run1.drives.json", "Could not write the drives table: ", {}},
  };
  struct Failure {
    const char* name;
    Fault fault;
    const char* remains;  // what the warning adds about the earlier report's file
  };
  const Failure failures[] = {
      {"at open", Fault::Open, "; an earlier report's file of that name is removed"},
      {"mid-write", Fault::Write, "; an earlier report's file of that name is removed"},
      {"at the rename", Fault::Rename, "; an earlier report's file of that name is removed"},
      {"at the rename, and the earlier file stays", Fault::RenameAndRemove,
       "; the file of that name is an earlier report's, which could not be removed"},
  };
  // The report whole: every file there is.
  runTest();
  const std::set<std::string> everyFile = namesIn(reportDir);
  for (const AddedFile& file : files) ASSERT_EQ(everyFile.count(file.name), 1u) << file.name;

  for (const AddedFile& file : files) {
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(file.name) + " failing " + failure.name);
      // An earlier report's files, whole, at every name.
      runTest();
      ASSERT_EQ(namesIn(reportDir), everyFile);
      const std::string path = (reportDir / file.name).string();
      const std::string earlier = fileContents(path);

      const std::vector<LogMessage> messages = runTest(&failure.fault, file.name);
      EXPECT_TRUE(failing_files::struck());
      const LogMessage warning = {trelvane::LOG_WARNING, file.warning + path + failure.remains};
      EXPECT_EQ(std::count(messages.begin(), messages.end(), warning), 1) << warning.text;
      for (const LogMessage& message : messages) {
        if (message == warning) continue;
        EXPECT_EQ(message.severity, trelvane::LOG_INFO) << message.text;
        EXPECT_EQ(message.text.find(file.name), std::string::npos) << message.text;
      }
      // Nothing but whole files: the others of this report, and of the failed one only the
      // earlier report's, whole, when the warning says so.
      std::set<std::string> expected = everyFile;
      if (failure.fault != Fault::RenameAndRemove) expected.erase(file.name);
      for (const std::string& goes : file.goesWithIt) expected.erase(goes);
      EXPECT_EQ(namesIn(reportDir), expected);
      if (failure.fault == Fault::RenameAndRemove) {
        EXPECT_EQ(fileContents(path), earlier);
      }
    }
  }
}

// A report after one that failed puts every file in place again.
TEST_F(WholeFiles, TheNextReportWritesTheFileAgain) {
  runTest();
  const std::set<std::string> everyFile = namesIn(reportDir);
  const Fault fault = Fault::Write;
  runTest(&fault, "run1.qos.txt");
  EXPECT_EQ(namesIn(reportDir).count("run1.qos.txt"), 0u);
  runTest();
  EXPECT_EQ(namesIn(reportDir), everyFile);
  EXPECT_NE(fileContents(reportDir / "run1.qos.txt").find("\nAll "), std::string::npos);
}

// A report of one drive writes no drives table: an earlier run's of more drives goes from its
// names, and one that cannot go is warned of by name, the others gone all the same.
TEST(OneDrivesReport, RemovesAnEarlierRunsDrivesFilesOrSaysWhichStays) {
  FakeGnuplotFolder folder{"stale drives files test"};
  ScopedEnv qaxPath{"QAX_PATH", folder.tools.string()};
  const fs::path reportDir = folder.root / "report dir";
  fs::create_directories(reportDir);
  InProcessHost host;
  ASSERT_NO_FATAL_FAILURE(host.registerAll());
  host.set("Datafile Path", (reportDir / "run1.dat").string());
  const char* const names[] = {"run1.drives.txt", "run1.drives.json", "run1.drives.html"};
  for (const char* stuck : names) {
    SCOPED_TRACE(stuck);
    for (const char* name : names) std::ofstream(reportDir / name) << "an earlier run's " << name << "\n";
    EXPECT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    const unsigned long long ticksPerMs = host.drive->counterFrequency / 1000;
    testing::internal::CaptureStdout();
    for (unsigned long long op = 1; op <= 300; ++op) host.complete(op, (op % 5 + 1) * ticksPerMs, op % 2 == 0);
    const std::size_t first = host.eventLog.messages().size();
    const std::string stuckPath = (reportDir / stuck).string();
    failing_files::arm(Fault::RenameAndRemove, stuckPath);
    histogram::onTestEnd(&host.context, host.config, host.drive, 0);
    failing_files::disarm();
    testing::internal::GetCapturedStdout();
    const std::vector<LogMessage> messages = host.messagesFrom(first);
    for (const char* name : names) {
      const std::string path = (reportDir / name).string();
      if (path == stuckPath) {
        const LogMessage warning = {trelvane::LOG_WARNING,
                                    "Could not remove a drives file of an earlier report: " + path +
                                        "; the file of that name is an earlier run's and does not describe this one: "
                                        "remove it"};
        EXPECT_EQ(std::count(messages.begin(), messages.end(), warning), 1) << warning.text;
        EXPECT_EQ(fileContents(path), std::string("an earlier run's ") + name + "\n");
      } else {
        const LogMessage removed = {trelvane::LOG_INFO, "Removed a drives file of an earlier report: " + path};
        EXPECT_EQ(std::count(messages.begin(), messages.end(), removed), 1) << removed.text;
        EXPECT_FALSE(fs::exists(path));
      }
    }
  }
}

// The name a file is written under before it is put in place: beside it, with the writing
// process's number, so that two processes writing one report never rename each other's.
TEST(AsideName, IsTheFilesPathWithTheProcessNumber) {
  const struct {
    const char* path;
    unsigned long processNumber;
    const char* aside;
  } cases[] = {
      {"/o/run1.qos.json", 4242, "/o/run1.qos.json.4242.partial"},
      {"C:\\r\\h-drive2.timeline.dat", 7, "C:\\r\\h-drive2.timeline.dat.7.partial"},
      {"h.drives.txt", 4294967295ul, "h.drives.txt.4294967295.partial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(histogram::asideName(c.path, c.processNumber), c.aside);
  }
}

}  // namespace
