// The agent module loaded as the host loads it, run through the stand-in host (support/agent_host.h);
// released again at the end. For tests that build HISTOGRAM_MODULE_PATH in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/agent_host.h"
#include "support/loaded_module.h"

// A whole file's bytes, as they lie on disk.
inline std::string fileContents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A base of its own, so that the module is loaded before the host's records are made and
// unloaded only after they are released.
struct LoadedAgentModule {
  LoadedModule module{HISTOGRAM_MODULE_PATH};
};

class ModuleHost : public LoadedAgentModule, public AgentHost {
 public:
  // initAgent from the module, then the configuration and the first drive; call under
  // ASSERT_NO_FATAL_FAILURE.
  void registerAll() {
    ASSERT_TRUE(module.loaded()) << HISTOGRAM_MODULE_PATH;
    ASSERT_NO_FATAL_FAILURE(AgentHost::registerAll(module.symbol<InitAgentFunction>("initAgent")));
  }
};
