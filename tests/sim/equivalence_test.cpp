// The same traces replayed by trelvane-sim on this system through the native module, and by
// trelvane-sim.exe under the Windows emulator through the DLL: every file the report leaves in
// the run's folder must be the same once the Windows build's own forms are put back (CR LF line
// ends, "\" in the data file path, the plot header's terminal line), and equal byte for byte
// otherwise.
//
// Run by the Windows suite, with the emulator's command and trelvane-sim.exe after "--":
//   sim_equivalence_tests -- env WINEPREFIX=... wine .../trelvane-sim.exe
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "report/plot_file.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> windowsProgram;  // the emulator's command and trelvane-sim.exe

std::string read(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Runs `command` in `folder` and waits; its exit status, or -1.
int runIn(const fs::path& folder, const std::vector<std::string>& command, const fs::path& messages) {
  std::vector<std::string> full = {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\" 2>\"$0\" >&2 </dev/null",
                                   messages.string(), folder.string()};
  full.insert(full.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& argument : full) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Every file of the folder by name, but the trace.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    if (name != "trace.log" && name != "messages.txt") files[name] = read(entry.path());
  }
  return files;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The Windows build's file in the native build's form: only the documented differences undone.
std::string asNative(std::string text, const std::string& windowsDataPath, const std::string& nativeDataPath) {
  text = replaceAll(text, "\r\n", "\n");
  const std::string terminal = "reset\nset terminal windows\n";
  if (text.compare(0, terminal.size(), terminal) == 0) text.erase(6, terminal.size() - 6);
  return replaceAll(text, histogram::gnuplotQuoted(windowsDataPath), histogram::gnuplotQuoted(nativeDataPath));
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
    trace += std::to_string(i) + ", " + std::to_string(ns) + ", " + std::to_string(i % 3 == 0 ? 1 : 0) +
             ", 4096, " + std::to_string(i * 4096ull) + "\n";
  }
  return trace;
}

TEST(CrossBuildEquivalence, BothBuildsWriteTheSameReportForTheSameTrace) {
  if (windowsProgram.empty()) GTEST_SKIP() << "give the emulator's command and trelvane-sim.exe after --";
  struct Case {
    const char* name;
    std::string trace;
    std::vector<std::string> settings;  // "Name=value"
    const char* dataFile;               // relative to the run's folder, with "/"
    unsigned drives;
  };
  const Case cases[] = {
      {"the defaults", csvTrace(600, 1, 70), {}, "report.d/it's.a.b.dat", 1},
      {"combined statistics", csvTrace(600, 2, 60), {"Combine Stats=true"}, "h.dat", 1},
      {"linear y, log x", csvTrace(400, 3, 50), {"Logscale Y=false", "Logscale X=true"}, "h.dat", 1},
      {"errors counted, fine bins, a short plot",
       csvTrace(800, 4, 70),
       {"Discard Errors=false", "Sampling Resolution=1", "Max Num Points=10"},
       "h.dat",
       1},
      {"reads only", csvTrace(300, 5, 100), {"Sampling Resolution=7"}, "h.dat", 1},
      {"writes only, combined, linear", csvTrace(300, 6, 0), {"Combine Stats=true", "Logscale Y=false"}, "h.dat", 1},
      {"no plot file", csvTrace(300, 7, 70), {"Create GNUPlot=false"}, "h.dat", 1},
      {"a data file named .plt, three drives", fioTrace(500), {"Sampling Resolution=25"}, "o'k.v1/h.plt", 3},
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
      std::ofstream(folder / "trace.log", std::ios::binary) << c.trace;
      std::vector<std::string> command = windows ? windowsProgram : std::vector<std::string>{SIM_PROGRAM_PATH};
      if (!windows) command.insert(command.end(), {"--agent", HISTOGRAM_MODULE_PATH});
      command.insert(command.end(), {"--replay", "trace.log", "--drives", std::to_string(c.drives), "--set",
                                     "Datafile Path=" + data});
      for (const std::string& setting : c.settings) command.insert(command.end(), {"--set", setting});
      const int status = runIn(folder, command, folder / "messages.txt");
      ASSERT_EQ(status, 0) << (windows ? "Windows" : "native") << " run: " << read(folder / "messages.txt");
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
      EXPECT_EQ(asNative(files[1][name], windowsData, nativeData), text);
    }
    fs::remove_all(scratch);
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
