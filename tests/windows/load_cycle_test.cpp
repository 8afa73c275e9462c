// A host that loads the agent for each test: load, one test on each drive (each on a thread of its
// own, as the host runs them), unload, over and over. Whatever a cycle leaves behind in the process
// (a thread, a handle, a thread-local storage slot, memory) adds up until the host dies of it, so
// each is counted after a warm-up and again at the end, for each set-up of a table: the options
// that take the report down paths of its own, four drives, a test that fails, a refused test start
// and a report whose files are all there already.
//
// The suite runs 200 cycles a set-up, which shows a slot, a handle or a thread lost a cycle as
// surely as more would; `--cycles N` runs N (docs/windows.md gives the figures of 2,000).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>
#include <system_error>
#include <vector>

#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

int cyclesPerSetUp = 200;  // after the warm-up; --cycles N

// The process's own threads, from a snapshot of the system's.
unsigned threadCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  unsigned count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// The count the system keeps (Wine answers 0), and the handles found open by trying every value a
// handle can take below a bound far above this program's: a kernel handle is a multiple of 4.
unsigned long systemHandleCount() {
  DWORD count = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? count : 0;
}
unsigned openHandles() {
  unsigned open = 0;
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

// The thread-local storage slots still free: taken until none is left, then all given back.
unsigned freeTlsSlots() {
  std::vector<DWORD> taken;
  taken.reserve(2048);
  for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc()) taken.push_back(slot);
  for (const DWORD slot : taken) TlsFree(slot);
  return static_cast<unsigned>(taken.size());
}

std::size_t workingSet() {
  PROCESS_MEMORY_COUNTERS counters;
  counters.cb = sizeof(counters);
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) ? counters.WorkingSetSize : 0;
}

struct Usage {
  unsigned threads;
  unsigned long systemHandles;
  unsigned handles;
  unsigned freeTlsSlots;
  std::size_t workingSet;
};

Usage usageNow() { return {threadCount(), systemHandleCount(), openHandles(), freeTlsSlots(), workingSet()}; }

std::ostream& operator<<(std::ostream& out, const Usage& u) {
  return out << u.threads << " threads, " << u.systemHandles << " handles by the system's count, " << u.handles
             << " found open, " << u.freeTlsSlots << " free TLS slots, working set " << u.workingSet << " bytes";
}

// One drive of the host: its thread object, event log and context, and the agent's record.
struct Drive {
  Drive() { context.eventLog = &eventLog; }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  standin::HostDrive thread;
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
  const trelvane::AgentCallbacks* table = nullptr;
  void* config = nullptr;
  void* record = nullptr;
  int endStatus = 0;
  int started = -1;
};

// A drive's test on its own thread: test start, 300 commands of 0.1 to 0.7 ms, test end with the
// set-up's status; after a refused start, nothing more (as the host does).
DWORD WINAPI runTest(void* argument) {
  Drive& d = *static_cast<Drive*>(argument);
  d.started = d.table->onTestStart(&d.context, d.config, d.record);
  if (d.started != 0) return 0;
  const unsigned long long ticksPerTenthMs = static_cast<histogram::DriveTiming*>(d.record)->counterFrequency / 10000;
  for (unsigned long long op = 1; op <= 300; ++op) {
    d.thread.variable("LastStatusByte") = 0;
    d.thread.variable("ReadDataIsValid") = op % 3 != 0 ? 1u : 0u;
    d.context.opCount = op;
    d.context.commandTicks = (op % 7 + 1) * ticksPerTenthMs;
    d.table->onCommandComplete(&d.context, d.config, d.record);
  }
  d.table->onTestEnd(&d.context, d.config, d.record, d.endStatus);
  return 0;
}

constexpr int kMaxDrives = 4;

struct CycleSetUp {
  const char* name;
  std::vector<std::pair<std::string, std::string>> options;  // besides "Datafile Path"
  int drives;
  int endStatus;                  // the host's status at each drive's test end
  bool refused;                   // "Datafile Path" in a folder that does not exist
  bool keepFiles;                 // each cycle's report stays for the next to find
  bool alternatePlots;            // "Create GNUPlot" off every second cycle
  std::vector<const char*> left;  // files of the folder after the last cycle, beside others
  std::vector<const char*> absent;
};

std::ostream& operator<<(std::ostream& out, const CycleSetUp& setUp) { return out << setUp.name; }

const CycleSetUp kSetUps[] = {
    {"plots", {}, 2, 0, false, false, false, {"cycle.dat", "cycle.plt", "cycle.report.html"}, {}},
    {"no plots",
     {{"Create GNUPlot", "0"}},
     2,
     0,
     false,
     false,
     false,
     {"cycle.dat", "cycle.qos.txt"},
     {"cycle.plt", "cycle.exceedance.plt", "cycle.timeline.plt"}},
    {"log x", {{"Logscale X", "1"}}, 2, 0, false, false, false, {"cycle.plt", "cycle-drive2.plt"}, {}},
    {"combined", {{"Combine Stats", "1"}}, 2, 0, false, false, false, {"cycle.plt", "cycle.qos.json"}, {}},
    {"four drives",
     {},
     4,
     0,
     false,
     false,
     false,
     {"cycle-drive4.dat", "cycle.drives.txt", "cycle.drives.json", "cycle.drives.html"},
     {}},
    {"failed tests", {}, 2, -1, false, false, false, {"cycle.dat"}, {"cycle.plt", "cycle.qos.txt"}},
    {"refused test starts", {}, 2, 0, true, false, false, {}, {"cycle.dat"}},
    {"every file an earlier cycle's", {}, 2, 0, false, true, false, {"cycle.plt", "cycle.timeline.dat"}, {}},
    {"plots off over an earlier report's",
     {},
     2,
     0,
     false,
     true,
     true,
     {"cycle.dat", "cycle.qos.txt"},
     {"cycle.exceedance.plt", "cycle.timeline.plt"}},
};

class LoadCycle : public ::testing::TestWithParam<CycleSetUp> {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Loads the module, runs one test on each drive at once, releases all and unloads; then the
  // report is removed, unless the set-up keeps it for the next cycle or `keep` asks for it.
  void cycle(int number, bool keep = false) {
    const HMODULE module = LoadLibraryA(HISTOGRAM_MODULE_PATH);
    ASSERT_NE(module, nullptr) << HISTOGRAM_MODULE_PATH;
    runTests(module, number);
    FreeLibrary(module);
    if (!keep && !GetParam().keepFiles) removeReport();
  }

  void runTests(HMODULE module, int number) {
    const CycleSetUp& setUp = GetParam();
    const auto initAgent =
        reinterpret_cast<InitAgentFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, "initAgent")));
    ASSERT_NE(initAgent, nullptr);
    trelvane::AgentCallbacks table{};
    ASSERT_EQ(initAgent(&table), 0);
    standin::HostConfig hostConfig;
    ASSERT_EQ(table.registerConfig(&hostConfig), 0);
    const fs::path data = setUp.refused ? folder / "missing" / "cycle.dat" : folder / "cycle.dat";
    ASSERT_EQ(hostConfig.setOption("Datafile Path", data.string()), "");
    for (const auto& [name, value] : setUp.options) ASSERT_EQ(hostConfig.setOption(name, value), "") << name;
    if (setUp.alternatePlots) {
      ASSERT_EQ(hostConfig.setOption("Create GNUPlot", number % 2 == 0 ? "0" : "1"), "");
    }
    Drive drives[kMaxDrives];
    HANDLE threads[kMaxDrives] = {};
    for (int i = 0; i < setUp.drives; ++i) {
      Drive& d = drives[i];
      EXPECT_EQ(table.registerDrive(&d.thread), 0);
      d.table = &table;
      d.config = hostConfig.configData();
      d.record = d.thread.driveData();
      d.endStatus = setUp.endStatus;
    }
    bool all = true;
    for (int i = 0; i < setUp.drives; ++i) {
      threads[i] = CreateThread(nullptr, 0, runTest, &drives[i], 0, nullptr);
      EXPECT_NE(threads[i], nullptr);
      all = all && threads[i] != nullptr;
    }
    if (all) WaitForMultipleObjects(static_cast<DWORD>(setUp.drives), threads, TRUE, INFINITE);
    for (int i = 0; i < setUp.drives; ++i) {
      if (threads[i] != nullptr) CloseHandle(threads[i]);
      EXPECT_EQ(drives[i].started, setUp.refused ? -1052 : 0) << "drive " << i + 1;
      table.releaseDrive(drives[i].record);
    }
    table.releaseConfig(hostConfig.configData());
  }

  // The files of the folder, the plotter's folder kept; with the system's own calls, so that the
  // host's part of each cycle is the same every time.
  void removeReport() {
    WIN32_FIND_DATAA found;
    const std::string pattern = (folder / "*").string();
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileA((folder / found.cFileName).string().c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }

  // What the last cycle left in the folder.
  void expectLastReport() {
    const CycleSetUp& setUp = GetParam();
    for (const char* name : setUp.left) EXPECT_TRUE(fs::exists(folder / name)) << name;
    for (const char* name : setUp.absent) EXPECT_FALSE(fs::exists(folder / name)) << name;
  }

  const fs::path folder = [](const char* setUp) {
    const fs::path made =
        fs::temp_directory_path() / ("load cycle " + std::to_string(GetCurrentProcessId()) + " " + setUp);
    fs::create_directories(made / "no plotter" / "Include");
    return made;
  }(GetParam().name);
  // The plot file is written and its start tried, but no plotter is found: a process started for
  // each of thousands of tests would take most of the run's time.
  ScopedEnv qaxPath{"QAX_PATH", (folder / "no plotter").string()};
};

TEST_P(LoadCycle, AHostThatLoadsTheAgentForEachTestKeepsItsThreadsHandlesSlotsAndMemory) {
  const int warmUp = 20;
  const int cycles = cyclesPerSetUp;
  // The data file's stage prints its division to standard output, once a drive and cycle.
  testing::internal::CaptureStdout();
  int number = 0;
  for (int i = 0; i < warmUp && !HasFatalFailure(); ++i) cycle(++number);
  const Usage before = usageNow();
  for (int i = 0; i < cycles && !HasFatalFailure(); ++i) cycle(++number);
  const Usage after = usageNow();
  // A removed report is made again for the look.
  if (!GetParam().keepFiles) cycle(number, true);
  testing::internal::GetCapturedStdout();
  expectLastReport();
  // The figures, for the record (docs/windows.md quotes them).
  std::cout << GetParam().name << ": after " << warmUp << " cycles: " << before << "\n  after " << cycles
            << " more: " << after << "\n";
  SCOPED_TRACE(testing::Message() << "after " << warmUp << " cycles: " << before);
  SCOPED_TRACE(testing::Message() << "after " << cycles << " more: " << after);
  EXPECT_LE(after.threads, before.threads);
  EXPECT_LE(after.systemHandles, before.systemHandles);
  EXPECT_LE(after.handles, before.handles);
  EXPECT_GE(after.freeTlsSlots, before.freeTlsSlots);
  EXPECT_LE(static_cast<double>(after.workingSet) - static_cast<double>(before.workingSet), 8 * 1024.0 * cycles);
}

std::string setUpName(const testing::TestParamInfo<CycleSetUp>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(SetUps, LoadCycle, ::testing::ValuesIn(kSetUps), setUpName);

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--cycles") cyclesPerSetUp = std::atoi(argv[i + 1]);
  }
  return RUN_ALL_TESTS();
}
