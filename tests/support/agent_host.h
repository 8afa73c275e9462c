// The stand-in host running the agent through its callback table, as the host does: the option
// store with the agent's configuration registered, and drives, each with its own thread (and host
// variables), event log and context. The agent runs in one of two ways, with the same interface:
// InProcessHost calls the agent's code linked into the test, ModuleHost (support/module_host.h)
// loads the built module. The records keep their types: they are the agent's own in both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"

namespace standin {
// A logged message as a failed expectation shows it: its severity and its text.
inline void PrintTo(const LogMessage& message, std::ostream* out) {
  *out << "{" << message.severity << ", \"" << message.text << "\"}";
}
}  // namespace standin

// One drive as the host keeps it, with the agent's record once registered.
struct HostedDrive {
  HostedDrive() { context.eventLog = &eventLog; }
  HostedDrive(const HostedDrive&) = delete;
  HostedDrive& operator=(const HostedDrive&) = delete;

  standin::HostDrive thread;
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
  histogram::DriveTiming* record = nullptr;
};

class AgentHost {
 public:
  AgentHost(const AgentHost&) = delete;
  AgentHost& operator=(const AgentHost&) = delete;
  ~AgentHost() {
    for (HostedDrive& each : drives) {
      if (each.record != nullptr) table.releaseDrive(each.record);
    }
    if (config != nullptr) table.releaseConfig(config);
  }

  // Another drive, registered.
  HostedDrive& addDrive() {
    HostedDrive& added = drives.emplace_back();
    registerDrive(added);
    return added;
  }

  void set(const std::string& option, const std::string& value) { ASSERT_EQ(hostConfig.setOption(option, value), ""); }

  // Completes one command as the host would: variables first, then the callback.
  int complete(HostedDrive& on, unsigned long long opCount, unsigned long long ticks, bool isRead,
               unsigned status = 0) {
    on.thread.variable("LastStatusByte") = status;
    on.thread.variable("ReadDataIsValid") = isRead ? 1u : 0u;
    on.context.opCount = opCount;
    on.context.commandTicks = ticks;
    return table.onCommandComplete(&on.context, config, on.record);
  }
  int complete(unsigned long long opCount, unsigned long long ticks, bool isRead, unsigned status = 0) {
    return complete(drives.front(), opCount, ticks, isRead, status);
  }

  // The messages the first drive logged after its first `first` ones.
  std::vector<standin::LogMessage> messagesFrom(std::size_t first) const {
    const std::vector<standin::LogMessage> all = eventLog.messages();
    return std::vector<standin::LogMessage>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())),
                                            all.end());
  }

  trelvane::AgentCallbacks table{};
  standin::HostConfig hostConfig;
  histogram::HistogramConfig* config = nullptr;
  std::deque<HostedDrive> drives;  // stable addresses; the first is made with the host
  // The first drive's parts, under short names.
  standin::HostDrive& hostDrive;
  standin::HostEventLog& eventLog;
  trelvane::DriveContext& context;
  histogram::DriveTiming* drive = nullptr;

 protected:
  AgentHost()
      : drives(1),
        hostDrive(drives.front().thread),
        eventLog(drives.front().eventLog),
        context(drives.front().context) {}

  // initAgent into the table, then the configuration and the first drive registered through it;
  // call under ASSERT_NO_FATAL_FAILURE.
  void registerAll(InitAgentFunction initAgent) {
    ASSERT_NE(initAgent, nullptr);
    ASSERT_EQ(initAgent(&table), 0);
    ASSERT_EQ(table.registerConfig(&hostConfig), 0);
    config = static_cast<histogram::HistogramConfig*>(hostConfig.configData());
    registerDrive(drives.front());
    drive = drives.front().record;
  }

 private:
  void registerDrive(HostedDrive& added) {
    EXPECT_EQ(table.registerDrive(&added.thread), 0);
    added.record = static_cast<histogram::DriveTiming*>(added.thread.driveData());
  }
};

// The agent's code linked into the test. Registered by registerAll(), under ASSERT_NO_FATAL_FAILURE
// (in a fixture's SetUp): a registration that fails then ends the test there.
class InProcessHost : public AgentHost {
 public:
  void registerAll() { ASSERT_NO_FATAL_FAILURE(AgentHost::registerAll(&::initAgent)); }
};
