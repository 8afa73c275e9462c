// The agent module, loaded and set up the way the host does: its table of callbacks, its
// declared options set from the command line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/agent_callbacks.h"
#include "host/standin_host.h"

namespace sim {

class AgentModule {
 public:
  // Loads the module and fills its table; null with `error` set when either fails.
  static std::unique_ptr<AgentModule> load(const std::string& path, std::string& error);
  ~AgentModule();
  AgentModule(const AgentModule&) = delete;
  AgentModule& operator=(const AgentModule&) = delete;

  const trelvane::AgentCallbacks& callbacks() const { return table_; }
  const std::string& path() const { return path_; }

 private:
  AgentModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
  trelvane::AgentCallbacks table_{};
};

// The agent's registered configuration, released with it.
class AgentConfig {
 public:
  // Registers the configuration and sets each "Name=value"; null with `error` set (and
  // `badInput` telling an option value from a failed callback) when that fails.
  static std::unique_ptr<AgentConfig> configure(const AgentModule& agent,
                                                const std::vector<std::pair<std::string, std::string>>& settings,
                                                std::string& error, bool& badInput);
  ~AgentConfig();
  AgentConfig(const AgentConfig&) = delete;
  AgentConfig& operator=(const AgentConfig&) = delete;

  void* record() const { return host_.configData(); }
  const standin::HostConfig& host() const { return host_; }
  // A declared option's value, or `fallback` when the agent declares no such option.
  std::string text(const std::string& name, const std::string& fallback) const;
  bool flag(const std::string& name, bool fallback) const;

  // "agent PATH", its description and its declared options.
  void list(std::FILE* out) const;

 private:
  explicit AgentConfig(const AgentModule& agent) : agent_(agent) {}
  const AgentModule& agent_;
  standin::HostConfig host_;
};

}  // namespace sim
