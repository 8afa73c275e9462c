// The plotter's command in both styles; on POSIX, its start through a stand-in gnuplot.
#include "report/plotter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "host/standin_host.h"
#include "platform/process.h"
#include "support/fake_gnuplot.h"
#include "support/scoped_env.h"
#endif

namespace {

using histogram::PlatformStyle;

TEST(PlotterCommand, BothStyles) {
  struct Case {
    PlatformStyle style;
    const char* qaxPath;  // null: unset
    const char* plotPath;
    std::vector<std::string> arguments;
    const char* commandLine;
  };
  const Case cases[] = {
      {PlatformStyle::Windows,
       "C:\\tools",
       "C:\\t\\h.plt",
       {},
       "\"C:\\tools\\Include\\wgnuplot.exe\" \"C:\\t\\h.plt\" -"},
      {PlatformStyle::Windows, nullptr, "C:\\t\\h.plt", {}, "\"wgnuplot.exe\" \"C:\\t\\h.plt\" -"},
      {PlatformStyle::Windows, "", "C:\\t\\h.plt", {}, "\"\\Include\\wgnuplot.exe\" \"C:\\t\\h.plt\" -"},
      // Blanks stay inside the quotes: no C:\Program.exe, and one plot path argument.
      {PlatformStyle::Windows,
       "C:\\Program Files\\Q",
       "C:\\my runs\\h.plt",
       {},
       "\"C:\\Program Files\\Q\\Include\\wgnuplot.exe\" \"C:\\my runs\\h.plt\" -"},
      // A relative name that gnuplot would take for an option.
      {PlatformStyle::Windows, nullptr, "-h.plt", {}, "\"wgnuplot.exe\" \".\\-h.plt\" -"},
      {PlatformStyle::Posix,
       "/opt/q",
       "/t/h.plt",
       {"/opt/q/Include/gnuplot", "-persist", "/t/h.plt"},
       "/opt/q/Include/gnuplot -persist /t/h.plt"},
      {PlatformStyle::Posix,
       nullptr,
       "/t/h 1.plt",
       {"gnuplot", "-persist", "/t/h 1.plt"},
       "gnuplot -persist /t/h 1.plt"},
      {PlatformStyle::Posix,
       "",
       "/t/h.plt",
       {"/Include/gnuplot", "-persist", "/t/h.plt"},
       "/Include/gnuplot -persist /t/h.plt"},
      // A relative name that gnuplot would take for an option.
      {PlatformStyle::Posix, nullptr, "-x.plt", {"gnuplot", "-persist", "./-x.plt"}, "gnuplot -persist ./-x.plt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const histogram::PlotterCommand command = histogram::plotterCommand(c.style, c.qaxPath, c.plotPath);
    EXPECT_EQ(command.arguments, c.arguments);
    EXPECT_EQ(command.commandLine, c.commandLine);
  }
}

#if !defined(_WIN32)

using standin::LogMessage;

class PlotterStart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.root / "plot dir");
    context.eventLog = &eventLog;
  }

  // The host has no child left behind: neither a zombie nor the plotter itself.
  static void expectNoChildren() {
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }

  FakeGnuplotFolder folder{std::string("plotter start ") +
                           testing::UnitTest::GetInstance()->current_test_info()->name()};
  const std::string plotPath = (folder.root / "plot dir" / "h 1.plt").string();
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
};

TEST_F(PlotterStart, BelowQaxPathOrThroughTheProgramSearch) {
  const std::string program = folder.program.string();
  struct Case {
    const char* name;
    std::optional<std::string> qaxPath;
    std::optional<std::string> searchPath;
  };
  const Case cases[] = {
      {"QAX_PATH set", folder.tools.string(), std::string("/nonexistent")},
      {"QAX_PATH unset", std::nullopt, "/nonexistent::" + (folder.tools / "Include").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder.record);
    ScopedEnv qaxPath("QAX_PATH", c.qaxPath);
    ScopedEnv search("PATH", c.searchPath);
    standin::HostEventLog log;
    trelvane::DriveContext caseContext;
    caseContext.eventLog = &log;
    histogram::launchPlotter(&caseContext, plotPath);
    EXPECT_EQ(log.messages(), (std::vector<LogMessage>{{trelvane::LOG_INFO, "gnuplot Launched successfully"}}));
    // The blank in the plot path splits nothing; standard input is not the host's.
    EXPECT_EQ(folder.recorded(), (std::vector<std::string>{program, "-persist", plotPath, "/dev/null"}));
  }
  expectNoChildren();
}

TEST_F(PlotterStart, TheHostDoesNotWaitForThePlotter) {
  // The stand-in waits for a gate that the test opens only once the start has returned.
  const std::filesystem::path gate = folder.root / "gate";
  ScopedEnv gateVariable("FAKE_GNUPLOT_GATE", gate.string());
  const std::vector<std::string> arguments = {folder.program.string(), "-persist", plotPath};
  ASSERT_TRUE(histogram::platform::startDetached(arguments));
  expectNoChildren();
  std::ofstream(gate).put('\n');
  EXPECT_EQ(folder.recorded(), (std::vector<std::string>{folder.program.string(), "-persist", plotPath, "/dev/null"}));
}

// Started as an argument vector: nothing in an argument is read as shell text, split or dropped.
TEST_F(PlotterStart, EveryArgumentReachesThePlotterWhole) {
  const std::vector<std::string> arguments = {folder.program.string(),
                                              "-persist",
                                              "two  blanks",
                                              "'single'",
                                              "\"double\"",
                                              "$HOME ${PATH}",
                                              "`false`; $(exit 1) | &",
                                              "\\",
                                              "*",
                                              "-",
                                              ""};
  ASSERT_TRUE(histogram::platform::startDetached(arguments));
  std::vector<std::string> expected = arguments;
  expected.push_back("/dev/null");
  EXPECT_EQ(folder.recorded(), expected);
  expectNoChildren();
}

// The host's drive threads may block signals; the plotter starts with none blocked, and leads a
// session of its own, so that the host's terminal signals do not reach it.
TEST_F(PlotterStart, ThePlotterStartsWithNoSignalBlockedInASessionOfItsOwn) {
  const std::filesystem::path program = folder.root / "state" / "gnuplot";
  std::filesystem::create_directories(program.parent_path());
  // Shell built-ins only: the record must not depend on the program search.
  FakeGnuplotFolder::writeProgram(
      program,
      "#!/bin/sh\n"
      "{\n"
      "  while read -r name value; do\n"
      "    if [ \"$name\" = SigBlk: ]; then echo \"$name $value\"; fi\n"
      "  done < /proc/$$/status\n"
      "  read -r stat < /proc/$$/stat\n"
      "  set -- $stat\n"
      "  if [ \"$6\" = \"$$\" ]; then echo 'leads its session'; else echo \"in session $6\"; fi\n"
      "} > \"$FAKE_GNUPLOT_RECORD\"\n");
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  const bool started = histogram::platform::startDetached({program.string(), "-persist", plotPath});
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(folder.recorded(), (std::vector<std::string>{"SigBlk: 0000000000000000", "leads its session"}));
  expectNoChildren();
}

// A host may ignore SIGCHLD, so that its children are never waited for: the start's outcome still
// comes back, and the host's choice stays as it was.
TEST_F(PlotterStart, AHostThatIgnoresChildrenStillLearnsTheOutcome) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const std::filesystem::path broken = folder.root / "no interpreter";
  FakeGnuplotFolder::writeProgram(broken, "#!/nonexistent/sh\n");
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &before), 0);
  const bool started = histogram::platform::startDetached({folder.program.string(), "-persist", plotPath});
  const bool brokenStarted = histogram::platform::startDetached({broken.string(), "-persist", plotPath});
  struct sigaction after {};
  sigaction(SIGCHLD, &before, &after);
  EXPECT_TRUE(started);
  EXPECT_FALSE(brokenStarted);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  EXPECT_EQ(folder.recorded(), (std::vector<std::string>{folder.program.string(), "-persist", plotPath, "/dev/null"}));
}

TEST_F(PlotterStart, APlotterThatCannotRunGivesOneWarning) {
  const std::filesystem::path broken = folder.root / "broken";
  std::filesystem::create_directories(broken / "Include");
  struct Case {
    const char* name;
    std::optional<std::string> qaxPath;
    const char* program;  // the stand-in's text, or null for none
    bool executable;
    std::string commandLine;
    std::string why;  // after the code, in words
  };
  const std::string brokenProgram = (broken / "Include" / "gnuplot").string();
  const Case cases[] = {
      {"no program", broken.string(), nullptr, false, brokenProgram + " -persist " + plotPath,
       brokenProgram + ": No such file or directory"},
      {"not executable", broken.string(), "#!/bin/sh\nexit 0\n", false, brokenProgram + " -persist " + plotPath,
       brokenProgram + " is not executable"},
      // Found and executable, but the exec itself fails in the child.
      {"missing interpreter", broken.string(), "#!/nonexistent/sh\n", true, brokenProgram + " -persist " + plotPath,
       brokenProgram + " could not be run: No such file or directory"},
      // Executable, but neither a binary nor a script with an interpreter line: no shell runs it.
      {"not a program", broken.string(), "exit 0\n", true, brokenProgram + " -persist " + plotPath,
       brokenProgram + " could not be run: Exec format error"},
      {"a directory", broken.string(), "", false, brokenProgram + " -persist " + plotPath,
       brokenProgram + " is a directory"},
      {"QAX_PATH empty", std::string(), nullptr, false, "/Include/gnuplot -persist " + plotPath,
       "/Include/gnuplot: No such file or directory"},
      {"none on the program search", std::nullopt, nullptr, false, "gnuplot -persist " + plotPath,
       "no runnable gnuplot in the folders of PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(brokenProgram);
    if (c.program != nullptr && *c.program != '\0')
      FakeGnuplotFolder::writeProgram(brokenProgram, c.program, c.executable);
    if (c.program != nullptr && *c.program == '\0') std::filesystem::create_directory(brokenProgram);
    ScopedEnv qaxPath("QAX_PATH", c.qaxPath);
    ScopedEnv search("PATH", (folder.root / "empty").string());
    standin::HostEventLog log;
    trelvane::DriveContext caseContext;
    caseContext.eventLog = &log;
    histogram::launchPlotter(&caseContext, plotPath);
    EXPECT_EQ(log.messages(),
              (std::vector<LogMessage>{{trelvane::LOG_WARNING, "Could not launch gnuplot: " + c.commandLine +
                                                                   ": 4294966261 (" + c.why + ")"}}));
  }
  expectNoChildren();
  EXPECT_FALSE(folder.plotterRan());
}

#endif

}  // namespace
