// The agent module loaded as the host loads it, with one configuration and one drive registered
// through the stand-in host; released again at the end. For tests that build
// HISTOGRAM_MODULE_PATH in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "support/loaded_module.h"

// A whole file's bytes, as they lie on disk.
inline std::string fileContents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ModuleHost {
 public:
  ModuleHost() = default;
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;
  ~ModuleHost() {
    if (drive != nullptr) table.releaseDrive(drive);
    if (config != nullptr) table.releaseConfig(config);
  }

  // initAgent, then the configuration and the drive; call under ASSERT_NO_FATAL_FAILURE.
  void registerAll() {
    ASSERT_TRUE(module.loaded()) << HISTOGRAM_MODULE_PATH;
    const auto initAgent = module.symbol<InitAgentFunction>("initAgent");
    ASSERT_NE(initAgent, nullptr);
    ASSERT_EQ(initAgent(&table), 0);
    ASSERT_EQ(table.registerConfig(&hostConfig), 0);
    config = hostConfig.configData();
    context.eventLog = &eventLog;
    ASSERT_EQ(table.registerDrive(&thread), 0);
    drive = thread.driveData();
  }

  void set(const std::string& option, const std::string& value) { ASSERT_EQ(hostConfig.setOption(option, value), ""); }

  // The messages logged since the first `first` ones.
  std::vector<standin::LogMessage> messagesFrom(std::size_t first) const {
    const std::vector<standin::LogMessage> all = eventLog.messages();
    return std::vector<standin::LogMessage>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())),
                                            all.end());
  }

  LoadedModule module{HISTOGRAM_MODULE_PATH};
  trelvane::AgentCallbacks table{};
  standin::HostConfig hostConfig;
  standin::HostDrive thread;
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
  void* config = nullptr;
  void* drive = nullptr;
};
