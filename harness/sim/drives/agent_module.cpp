#include "sim/drives/agent_module.h"

#include "sim/os/module_loader.h"
#include "sim/os/path_kind.h"
#include "sim/os/shown_text.h"

namespace sim {

std::unique_ptr<AgentModule> AgentModule::load(const std::string& path, std::string& error) {
  // The system's loader would wait on a FIFO for ever, and read a device: only a file is loaded.
  if (const PathKind kind = pathKind(path); kind != PathKind::Regular && kind != PathKind::Missing) {
    error = "cannot load the agent module " + path + ": it is " + pathKindName(kind) +
            ", not a file; give --agent the module's file (scripts/build says where it is)";
    return nullptr;
  }
  std::string reason;
  void* const handle = module::open(path, reason);
  if (handle == nullptr) {
    error = "cannot load the agent module " + path + ": " + reason +
            "; build it (scripts/build) or give its path with --agent";
    return nullptr;
  }
  std::unique_ptr<AgentModule> agent(new AgentModule(handle, path));
  const auto initAgent = reinterpret_cast<InitAgentFunction>(module::symbol(handle, "initAgent"));
  if (initAgent == nullptr) {
    error = "the module " + path + " exports no initAgent; is it the histogram agent?";
    return nullptr;
  }
  if (const int code = initAgent(&agent->table_)) {
    error = "initAgent of " + path + " failed: " + std::to_string(code);
    return nullptr;
  }
  return agent;
}

AgentModule::~AgentModule() { module::close(handle_); }

std::unique_ptr<AgentConfig> AgentConfig::configure(const AgentModule& agent,
                                                    const std::vector<std::pair<std::string, std::string>>& settings,
                                                    std::string& error, bool& badInput) {
  std::unique_ptr<AgentConfig> config(new AgentConfig(agent));
  badInput = false;
  if (const int code = agent.callbacks().registerConfig(&config->host_)) {
    error = "registering the configuration failed: " + std::to_string(code);
    return nullptr;
  }
  for (const auto& [name, value] : settings) {
    if (const std::string problem = config->host_.setOption(name, value); !problem.empty()) {
      error = "--set \"" + name + "=" + value + "\": " + problem;
      badInput = true;
      return nullptr;
    }
  }
  return config;
}

AgentConfig::~AgentConfig() {
  if (host_.configData() != nullptr) agent_.callbacks().releaseConfig(host_.configData());
}

std::string AgentConfig::text(const std::string& name, const std::string& fallback) const {
  const standin::OptionDeclaration* option = host_.find(name);
  return option != nullptr ? standin::HostConfig::valueText(*option) : fallback;
}

bool AgentConfig::flag(const std::string& name, bool fallback) const {
  const standin::OptionDeclaration* option = host_.find(name);
  if (option == nullptr || option->kind != standin::OptionKind::Bool) return fallback;
  return *static_cast<const bool*>(option->value);
}

void AgentConfig::list(std::FILE* out) const {
  const trelvane::AgentCallbacks& table = agent_.callbacks();
  printLine(out, "agent " + agent_.path());
  const char* const description = table.getDescription ? table.getDescription() : nullptr;
  printLine(out, "  " + std::string(description != nullptr ? description : ""));
  std::fputs("\noptions (--set \"Name=value\"):\n", out);
  for (const standin::OptionDeclaration& option : host_.options()) {
    std::string line = "  \"" + option.name + "\"  " + standin::kindName(option.kind) + ", default \"" +
                       standin::HostConfig::valueText(option) + "\"";
    if (option.kind == standin::OptionKind::U32) {
      line += ", " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
    }
    printLine(out, line);
    printLine(out, "      " + option.description);
  }
}

}  // namespace sim
