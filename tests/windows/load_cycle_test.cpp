// A host that loads the agent for each test: load, one test on two drives (each on a thread of its
// own, as the host runs them), unload, over and over. Whatever a cycle leaves behind in the process
// (a thread, a handle, a thread-local storage slot, memory) adds up until the host dies of it, so
// each is counted after a warm-up and again at the end.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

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
  int started = -1;
};

// A drive's test on its own thread: test start, 300 commands of 0.1 to 0.7 ms, test end.
DWORD WINAPI runTest(void* argument) {
  Drive& d = *static_cast<Drive*>(argument);
  d.started = d.table->onTestStart(&d.context, d.config, d.record);
  const unsigned long long ticksPerTenthMs = static_cast<histogram::DriveTiming*>(d.record)->counterFrequency / 10000;
  for (unsigned long long op = 1; op <= 300; ++op) {
    d.thread.variable("LastStatusByte") = 0;
    d.thread.variable("ReadDataIsValid") = op % 3 != 0 ? 1u : 0u;
    d.context.opCount = op;
    d.context.commandTicks = (op % 7 + 1) * ticksPerTenthMs;
    d.table->onCommandComplete(&d.context, d.config, d.record);
  }
  d.table->onTestEnd(&d.context, d.config, d.record, 0);
  return 0;
}

class LoadCycle : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Loads the module, runs one test on each of two drives at once, releases all and unloads.
  void cycle() {
    const HMODULE module = LoadLibraryA(HISTOGRAM_MODULE_PATH);
    ASSERT_NE(module, nullptr) << HISTOGRAM_MODULE_PATH;
    runTests(module);
    FreeLibrary(module);
  }

  void runTests(HMODULE module) {
    const auto initAgent =
        reinterpret_cast<InitAgentFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, "initAgent")));
    ASSERT_NE(initAgent, nullptr);
    trelvane::AgentCallbacks table{};
    ASSERT_EQ(initAgent(&table), 0);
    standin::HostConfig hostConfig;
    ASSERT_EQ(table.registerConfig(&hostConfig), 0);
    ASSERT_EQ(hostConfig.setOption("Datafile Path", (folder / "cycle.dat").string()), "");
    Drive drives[2];
    for (Drive& d : drives) {
      EXPECT_EQ(table.registerDrive(&d.thread), 0);
      d.table = &table;
      d.config = hostConfig.configData();
      d.record = d.thread.driveData();
    }
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i) threads[i] = CreateThread(nullptr, 0, runTest, &drives[i], 0, nullptr);
    EXPECT_NE(threads[0], nullptr);
    EXPECT_NE(threads[1], nullptr);
    if (threads[0] != nullptr && threads[1] != nullptr) {
      WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    }
    for (const HANDLE thread : threads) {
      if (thread != nullptr) CloseHandle(thread);
    }
    for (Drive& d : drives) {
      EXPECT_EQ(d.started, 0);
      table.releaseDrive(d.record);
    }
    table.releaseConfig(hostConfig.configData());
  }

  const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / ("load cycle " + std::to_string(GetCurrentProcessId()));
    fs::create_directories(made);
    fs::create_directories(made / "no plotter" / "Include");
    return made;
  }();
  // The plot file is written and its start tried, but no plotter is found: a process started for
  // each of thousands of tests would take most of the run's time.
  ScopedEnv qaxPath{"QAX_PATH", (folder / "no plotter").string()};
};

TEST_F(LoadCycle, AHostThatLoadsTheAgentForEachTestKeepsItsThreadsHandlesSlotsAndMemory) {
  const int warmUp = 50;
  const int cycles = 2000;
  // The data file's stage prints its division to standard output, once a drive and cycle.
  testing::internal::CaptureStdout();
  for (int i = 0; i < warmUp && !HasFatalFailure(); ++i) cycle();
  const Usage before = usageNow();
  for (int i = 0; i < cycles && !HasFatalFailure(); ++i) cycle();
  const Usage after = usageNow();
  testing::internal::GetCapturedStdout();
  // The figures, for the record (docs/windows.md quotes them).
  std::cout << "after " << warmUp << " cycles: " << before << "\nafter " << cycles << " more: " << after << "\n";
  SCOPED_TRACE(testing::Message() << "after " << warmUp << " cycles: " << before);
  SCOPED_TRACE(testing::Message() << "after " << cycles << " more: " << after);
  EXPECT_LE(after.threads, before.threads);
  EXPECT_LE(after.systemHandles, before.systemHandles);
  EXPECT_LE(after.handles, before.handles);
  EXPECT_GE(after.freeTlsSlots, before.freeTlsSlots);
  EXPECT_LE(static_cast<double>(after.workingSet) - static_cast<double>(before.workingSet), 8 * 1024.0 * cycles);
}

}  // namespace
