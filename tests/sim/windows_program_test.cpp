// trelvane-sim.exe itself, run under the Windows emulator beside the DLL. First the cross-build
// comparison: the same traces and seeded runs through trelvane-sim on this system with the native
// module, and through trelvane-sim.exe with the DLL; every file the report leaves in the run's
// folder must be the same once the Windows build's own forms are put back (CR LF line ends, "\"
// in the data file paths, the plot header's terminal line) and the times the drives table gives
// are left out, and equal byte for byte otherwise.
// Then what only the program shows: real I/O on a file, and Ctrl-C.
//
// Run by the Windows suite, with the emulator's command and trelvane-sim.exe after "--":
//   sim_windows_program_tests -- env WINEPREFIX=... wine .../trelvane-sim.exe
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"
#include "report/files/gnuplot_text.h"
#include "report/model/report_paths.h"
#include "support/data_file_counts.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> windowsProgram;  // the emulator's command and trelvane-sim.exe

// Starts `command` in `folder`, its standard output and error to `messages`; its process, or -1.
pid_t startIn(const fs::path& folder, const std::vector<std::string>& command, const fs::path& messages) {
  std::vector<std::string> full = {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\" 2>\"$0\" >&2 </dev/null",
                                   messages.string(), folder.string()};
  full.insert(full.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& argument : full) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  return posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

// Its exit status, or -1.
int waitFor(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int runIn(const fs::path& folder, const std::vector<std::string>& command, const fs::path& messages) {
  return waitFor(startIn(folder, command, messages));
}

// trelvane-sim.exe with these arguments, after the emulator.
std::vector<std::string> windowsRun(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), windowsProgram.begin(), windowsProgram.end());
  return arguments;
}

// Every file of the folder by name, but the trace.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    if (name != "trace.log" && name != "messages.txt") files[name] = fileText(entry.path());
  }
  return files;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The time a drives table says each report was written: the two builds run at different times.
std::string withoutTimes(const std::string& text) {
  static const std::regex time("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
  return std::regex_replace(text, time, "(time)");
}

// The figures of a QoS summary that come from the counter's ticks and the real time: the exact mean,
// deviation and maximum and the percentiles of the buckets (the builds' counters run at different
// rates, so each command's ticks round apart, and a time near a bucket's edge, or the longest, with
// them) and the timeline.
std::string withoutCounterFigures(const std::string& text) {
  static const std::regex exact(", \"mean_exact_ms\": [^,]*, \"stddev_exact_ms\": [^,]*");
  static const std::regex fine("\"max_exact_ms\": [^,]*, \"percentiles_fine_ms\": \\{[^}]*\\}");
  static const std::regex fioList("\"percentiles_fine_fio_ms\": \\{[^}]*\\}");
  std::string kept = std::regex_replace(std::regex_replace(text, exact, ""), fine,
                                        "\"max_exact_ms\": (ticks), \"percentiles_fine_ms\": (ticks)");
  kept = std::regex_replace(kept, fioList, "\"percentiles_fine_fio_ms\": (ticks)");
  // The steady state and the timeline follow the real time.
  const std::size_t timed = kept.find(",\n \"steady_state\": ");
  if (timed != std::string::npos) kept = kept.substr(0, timed) + "}\n";
  return kept;
}

// The QoS table's exact mean and deviation, and its last seven columns (the buckets' percentiles and
// the exact maximum), which round apart for the same reason.
std::string withoutExactColumns(const std::string& text) {
  static const std::regex row("(^|\n)(Read|Write|All)( +[0-9]+) +[0-9.]+ +[0-9.]+");
  static const std::regex lastColumns("(\n(Read|Write|All) [^\n]*?)( +[0-9.]+| +-){7}(?=\n)");
  return std::regex_replace(std::regex_replace(text, row, "$1$2$3 (exact) (exact)"), lastColumns, "$1 (ticks)");
}

// A report page without what differs between the builds' runs: its data element (the figures of
// the real time and the counter's), its title (the data file's path) and what it shows without its
// script; what is left (the chart library, the page's script and style) is the bytes each build
// embeds. With the page's histogram (but for its fio-layout buckets) and exceedance figures, which
// the bins give alike in both builds.
std::string pageWithoutData(const std::string& text) {
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  std::string kept = text;
  const std::size_t data = kept.find(open);
  const std::size_t end = data == std::string::npos ? data : kept.find("</script>", data);
  if (end == std::string::npos) return "(no data element)";
  const std::string json = kept.substr(data + open.size(), end - data - open.size());
  kept.replace(data + open.size(), end - data - open.size(), "(data)");
  const std::size_t title = kept.find("<title>");
  const std::size_t titleEnd = kept.find("</title>");
  if (title != std::string::npos && titleEnd != std::string::npos) kept.replace(title, titleEnd - title, "<title>");
  // What the page shows without its script: the data file's path, the time written and the QoS
  // file's table, compared with that file.
  const std::string main = "<main id=\"page\">";
  const std::size_t shown = kept.find(main);
  const std::size_t shownEnd = shown == std::string::npos ? shown : kept.find("</main>", shown);
  if (shownEnd != std::string::npos) kept.replace(shown + main.size(), shownEnd - shown - main.size(), "(shown)");
  const std::size_t histogram = json.find("\"histogram\": ");
  const std::size_t timeline = json.find(",\n\"timeline\": ");
  if (histogram != std::string::npos && timeline != std::string::npos) {
    std::string figures = json.substr(histogram, timeline - histogram);
    // The whole test's fio-layout buckets are of the counter's ticks, which differ.
    const std::size_t buckets = figures.find(", \"buckets\": [");
    const std::size_t bucketsEnd = buckets == std::string::npos ? buckets : figures.find("]]}", buckets);
    if (bucketsEnd != std::string::npos) figures.replace(buckets, bucketsEnd + 2 - buckets, ", \"buckets\": (ticks)");
    kept += figures;
  }
  return kept;
}

// Files of the real time of the run, which two runs never share.
bool ofTheRealTime(const std::string& name) {
  for (const char* suffix : {".timeline.dat", ".timeline.plt", ".clat_hist.log"}) {
    const std::string end = suffix;
    if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) return true;
  }
  return false;
}

// The Windows build's file `name` in the native build's form: only the documented differences
// undone, for every drive's data file path, each drive's by the agent's naming of it.
std::string asNative(std::string text, const std::string& name, unsigned drives, const std::string& windowsDataPath,
                     const std::string& nativeDataPath) {
  text = replaceAll(text, "\r\n", "\n");
  const std::string terminal = "reset\nset terminal windows\n";
  if (text.compare(0, terminal.size(), terminal) == 0) text.erase(6, terminal.size() - 6);
  const bool drivesTable = name.find(".drives.") != std::string::npos;
  // The last drive first, as no drive's name holds a later one's.
  for (unsigned drive = drives; drive >= 1; --drive) {
    histogram::HistogramConfig windowsConfig, nativeConfig;
    windowsConfig.datafilePath = windowsDataPath;
    nativeConfig.datafilePath = nativeDataPath;
    const std::string windowsData =
        histogram::driveDataFilePath(windowsConfig, drive, histogram::PlatformStyle::Windows);
    const std::string nativeData = histogram::driveDataFilePath(nativeConfig, drive, histogram::PlatformStyle::Posix);
    if (drivesTable) {
      // The table names each drive's data file as it is, and its JSON with "\" escaped.
      text = replaceAll(text, replaceAll(windowsData, "\\", "\\\\"), nativeData);
      text = replaceAll(text, windowsData, nativeData);
      continue;
    }
    text = replaceAll(text, histogram::gnuplotQuoted(windowsData), histogram::gnuplotQuoted(nativeData));
    // The exceedance script names its own data file beside the data file, by each build's rule.
    text = replaceAll(text,
                      histogram::gnuplotQuoted(rules::tailFilesBase(windowsData, histogram::PlatformStyle::Windows) +
                                               ".exceedance.dat"),
                      histogram::gnuplotQuoted(rules::tailFilesBase(nativeData, histogram::PlatformStyle::Posix) +
                                               ".exceedance.dat"));
  }
  return drivesTable ? withoutTimes(text) : text;
}

// A trace of `commands` after the warm-up, latencies spread over five decades and not whole
// microseconds, a few failed, and every 97th a long command of 2 s to 5 s. Latencies that are not
// whole microseconds still give the same report: the replay rounds a latency down to the running
// counter's tick (1 ns here, 100 ns at Wine's and Windows' usual 10 MHz), and the report reads
// whole microseconds, which the 100 ns tick keeps exactly.
std::string csvTrace(unsigned commands, unsigned seed, unsigned readPercent) {
  std::string trace = "# direction,latency_ns,status\n";
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (unsigned i = 0; i < 100 + commands; ++i) {
    const bool isRead = next() % 100 < readPercent;
    std::uint64_t ns = 1000 + next() % 1000 * (1u << (next() % 14)) * 7 + next() % 1000;
    if (i % 97 == 96) ns = 2000000000ull + next() % 3000000000ull;
    trace += std::string(isRead ? "r," : "w,") + std::to_string(ns);
    if (i % 53 == 52) trace += ",2";
    trace += "\n";
  }
  return trace;
}

std::string fioTrace(unsigned commands) {
  std::string trace;
  for (unsigned i = 0; i < 100 + commands; ++i) {
    const std::uint64_t ns = 20000 + (i * 7919ull) % 900000 + (i % 61 == 60 ? 2500000000ull : 0);
    trace += std::to_string(i) + ", " + std::to_string(ns) + ", " + std::to_string(i % 3 == 0 ? 1 : 0) + ", 4096, " +
             std::to_string(i * 4096ull) + "\n";
  }
  return trace;
}

TEST(CrossBuildEquivalence, BothBuildsWriteTheSameReportForTheSameCommands) {
  if (windowsProgram.empty()) GTEST_SKIP() << "give the emulator's command and trelvane-sim.exe after --";
  struct Case {
    const char* name;
    std::string trace;                   // empty: a synthetic run
    std::vector<std::string> arguments;  // more of the program's own
    std::vector<std::string> settings;   // "Name=value"
    const char* dataFile;                // relative to the run's folder, with "/"
    unsigned drives;
  };
  const Case cases[] = {
      {"the defaults", csvTrace(600, 1, 70), {}, {}, "report.d/it's.a.b.dat", 1},
      {"combined statistics", csvTrace(600, 2, 60), {}, {"Combine Stats=true"}, "h.dat", 1},
      {"linear y, log x", csvTrace(400, 3, 50), {}, {"Logscale Y=false", "Logscale X=true"}, "h.dat", 1},
      {"errors counted, fine bins, a short plot",
       csvTrace(800, 4, 70),
       {},
       {"Discard Errors=false", "Sampling Resolution=1", "Max Num Points=10"},
       "h.dat",
       1},
      {"reads only", csvTrace(300, 5, 100), {}, {"Sampling Resolution=7"}, "h.dat", 1},
      {"writes only, combined, linear",
       csvTrace(300, 6, 0),
       {},
       {"Combine Stats=true", "Logscale Y=false"},
       "h.dat",
       1},
      {"no plot file", csvTrace(300, 7, 70), {}, {"Create GNUPlot=false"}, "h.dat", 1},
      {"a data file named .plt, three drives", fioTrace(500), {}, {"Sampling Resolution=25"}, "o'k.v1/h.plt", 3},
      {"seeded synthetic times, errors counted",
       "",
       {"--seed", "5", "--ops", "3000", "--long-percent", "0.5", "--fail-percent", "2"},
       {"Discard Errors=false"},
       "h.dat",
       2},
      {"seeded synthetic times, fine bins",
       "",
       {"--seed", "9", "--median-us", "40"},
       {"Sampling Resolution=1"},
       "h.dat",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path scratch = makeScratchDir("trelvane-equivalence");
    std::map<std::string, std::string> files[2];
    std::string nativeData, windowsData;
    for (int build = 0; build < 2; ++build) {
      const bool windows = build == 1;
      const fs::path folder = scratch / (windows ? "windows" : "native");
      const std::string data = windows ? replaceAll(c.dataFile, "/", "\\") : c.dataFile;
      (windows ? windowsData : nativeData) = data;
      fs::create_directories(folder / fs::path(c.dataFile).parent_path());
      std::vector<std::string> command = windows ? windowsProgram : std::vector<std::string>{SIM_PROGRAM_PATH};
      if (!windows) command.insert(command.end(), {"--agent", HISTOGRAM_MODULE_PATH});
      if (c.trace.empty()) {
        command.push_back("--synthetic");
      } else {
        std::ofstream(folder / "trace.log", std::ios::binary) << c.trace;
        command.insert(command.end(), {"--replay", "trace.log"});
      }
      command.insert(command.end(), {"--drives", std::to_string(c.drives), "--set", "Datafile Path=" + data});
      command.insert(command.end(), c.arguments.begin(), c.arguments.end());
      for (const std::string& setting : c.settings) command.insert(command.end(), {"--set", setting});
      const int status = runIn(folder, command, folder / "messages.txt");
      ASSERT_EQ(status, 0) << (windows ? "Windows" : "native") << " run: " << fileText(folder / "messages.txt");
      files[build] = filesOf(folder);
    }
    std::vector<std::string> names[2];
    for (int build = 0; build < 2; ++build) {
      for (const auto& file : files[build]) names[build].push_back(file.first);
    }
    ASSERT_EQ(names[1], names[0]);
    EXPECT_GE(names[0].size(), 1u);
    for (const auto& [name, text] : files[0]) {
      SCOPED_TRACE(name);
      EXPECT_NE(text, "");
      const bool drivesTable = name.find(".drives.") != std::string::npos;
      if (ofTheRealTime(name)) continue;
      if (name.find(".qos.txt") != std::string::npos) {
        EXPECT_EQ(withoutExactColumns(asNative(files[1][name], name, c.drives, windowsData, nativeData)),
                  withoutExactColumns(text));
        continue;
      }
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
        EXPECT_EQ(pageWithoutData(replaceAll(files[1][name], "\r\n", "\n")), pageWithoutData(text));
        continue;
      }
      if (name.find(".qos.json") != std::string::npos) {
        EXPECT_EQ(withoutCounterFigures(asNative(files[1][name], name, c.drives, windowsData, nativeData)),
                  withoutCounterFigures(text));
        continue;
      }
      EXPECT_EQ(asNative(files[1][name], name, c.drives, windowsData, nativeData),
                drivesTable ? withoutTimes(text) : text);
    }
    fs::remove_all(scratch);
  }
}

class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (windowsProgram.empty()) GTEST_SKIP() << "give the emulator's command and trelvane-sim.exe after --";
    dir = makeScratchDir("trelvane-windows-program");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

// Reads and writes on a file the run creates, through CreateFileA, ReadFile and WriteFile, one at
// a time and 8 in flight on a completion port: every command past the warm-up is counted, failed
// ones too, whatever the device's speed.
TEST_F(WindowsProgram, ARealIoRunOnAFileCountsEveryCommandPastTheWarmUp) {
  for (const std::string depth : {"1", "8"}) {
    SCOPED_TRACE(depth);
    const std::string target = "target" + depth + ".bin";
    const std::string data = "h" + depth + ".dat";
    const int status = runIn(
        dir,
        windowsRun({"--target", target, "--region", "4M", "--ops", "1500", "--drives", "2", "--iodepth", depth, "--set",
                    "Datafile Path=" + data, "--set", "Sampling Resolution=1", "--set", "Discard Errors=false"}),
        dir / "messages.txt");
    const std::string messages = fileText(dir / "messages.txt");
    ASSERT_EQ(status, 0) << messages;
    // The program's own lines end in CR LF, as text written to a Windows console or file does.
    EXPECT_NE(messages.find("created the target " + target + " (4194304 bytes)\r\n"), std::string::npos) << messages;
    // Wine takes FILE_FLAG_NO_BUFFERING and opens the file buffered all the same, and the run says so.
    EXPECT_NE(messages.find("under Wine the target " + target +
                            " is not read and written unbuffered: Wine opens it "
                            "without O_DIRECT whatever FILE_FLAG_NO_BUFFERING asks, so times include the page "
                            "cache\r\n"),
              std::string::npos)
        << messages;
    EXPECT_EQ(fs::file_size(dir / target), 4u << 20);
    std::istringstream lines(fileText(dir / data));
    std::uint64_t total = 0;
    for (std::string line; std::getline(lines, line);) total += countsOf(line);
    EXPECT_EQ(total, 1400u);  // drive 1's report; drive 2's went to hN-drive2.dat
  }
}

// A member of the summary's first drive, as a number; -1 where there is none.
double driveFigure(const std::string& summary, const std::string& member) {
  const std::regex figure("\"" + member + "\": ([0-9.]+)");
  std::smatch found;
  return std::regex_search(summary, found, figure) ? std::stod(found[1]) : -1;
}

// With --rate-iops the drive's thread sleeps between its commands rather than spending the wait,
// as the native build's does: a thread that spun towards each due time (busy 72 % to 98 % of its
// test) would be named the limit of the test. Every command is started, at the rate asked. A slow
// machine only makes the waits longer, not the thread busier.
TEST_F(WindowsProgram, ARateLimitedDriveSleepsBetweenItsCommandsAndKeepsTheRate) {
  struct Case {
    const char* rate;
    const char* ops;
  };
  for (const Case c : {Case{"250", "500"}, Case{"2000", "2000"}}) {
    SCOPED_TRACE(c.rate);
    const std::string summary = std::string("s") + c.rate + ".json";
    const int status =
        runIn(dir,
              windowsRun({"--target", "paced.bin", "--region", "4M", "--ops", c.ops, "--rate-iops", c.rate, "--set",
                          "Datafile Path=h.dat", "--set", "Create GNUPlot=false", "--summary-json", summary}),
              dir / "messages.txt");
    const std::string messages = fileText(dir / "messages.txt");
    ASSERT_EQ(status, 0) << messages;
    const std::string text = fileText(dir / summary);
    EXPECT_EQ(messages.find("its rate may be this program's limit"), std::string::npos) << messages;
    EXPECT_EQ(driveFigure(text, "started"), std::stod(c.ops)) << text;
    const double busy = driveFigure(text, "busyShare");
    EXPECT_GE(busy, 0) << text;
    EXPECT_LT(busy, 0.3) << text;
    EXPECT_GT(driveFigure(text, "reached"), 0.8 * std::stod(c.rate)) << text;
  }
}

// Ctrl-C (here the emulator's SIGINT, which it hands to the console handler as Ctrl-C) ends the
// tests as finished ones: the report is written, the summary printed, and the exit status 130.
TEST_F(WindowsProgram, ControlCEndsTheTestsAndKeepsTheReport) {
  const fs::path messagesFile = dir / "messages.txt";
  const pid_t child = startIn(
      dir, windowsRun({"--synthetic", "--ops", "1000000000000", "--long-percent", "0", "--set", "Datafile Path=h.dat"}),
      messagesFile);
  ASSERT_GT(child, 0);
  // Stopped only once the tests run; the wait is for a line, not a time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool ready = false;
  while (!ready && std::chrono::steady_clock::now() < deadline) {
    ready = fileText(messagesFile).find("Ctrl-C ends them and keeps the reports") != std::string::npos;
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ready) kill(child, SIGKILL);
  ASSERT_TRUE(ready) << fileText(messagesFile);
  ASSERT_EQ(kill(child, SIGINT), 0);
  EXPECT_EQ(waitFor(child), 130) << fileText(messagesFile);
  const std::string messages = fileText(messagesFile);
  EXPECT_NE(messages.find("[INFO] Histogram Output Logged To: h.dat\r\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find("summary (synthetic;"), std::string::npos) << messages;
  EXPECT_NE(fileText(dir / "h.dat"), "");
}

// A device's name however it is spelled, as the summary's path or as "Datafile Path": refused
// before any test as a device, and nothing is written (the emulator's ports are plain files of
// the build, tests/windows/map_ports.cmake, so that nothing could reach a real one).
TEST_F(WindowsProgram, ADeviceNameIsRefusedBeforeTheTestHoweverItIsSpelled) {
  const char* const spellings[] = {"COM1:", "lpt1:.dat", "NUL:", "nul:x", "Aux .txt", "C:NUL", "D:com1.dat"};
  for (const char* spelling : spellings) {
    struct Case {
      std::vector<std::string> arguments;
      std::string refusal;
    };
    const Case cases[] = {
        {{"--summary-json", spelling, "--set", "Datafile Path=h.dat"},
         "--summary-json " + std::string(spelling) +
             " is a device, not a file: the run writes only regular files or new names; give the summary a name "
             "of its own\r\n"},
        {{"--set", std::string("Datafile Path=") + spelling},
         "the report's data file " + std::string(spelling) +
             " is a device, not a file: the run writes only regular files or new names; give another --set "
             "\"Datafile Path=...\"\r\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.arguments[0] + " " + spelling);
      std::vector<std::string> arguments = {"--synthetic", "--ops", "500"};
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      const int status = runIn(dir, windowsRun(arguments), dir / "messages.txt");
      const std::string messages = fileText(dir / "messages.txt");
      EXPECT_EQ(status, 2) << messages;
      EXPECT_NE(messages.find(c.refusal), std::string::npos) << messages;
      EXPECT_EQ(messages.find("Histogram"), std::string::npos) << messages;  // no test started
      fs::remove(dir / "messages.txt");
      EXPECT_TRUE(fs::is_empty(dir));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      windowsProgram.assign(argv + i + 1, argv + argc);
      break;
    }
  }
  return RUN_ALL_TESTS();
}
