// The table of callbacks through which the host drives an agent, and the agent's entry point.
// Nothing C++-specific crosses here: plain pointers, untyped records and int results.
#pragma once

#include "export.h"
#include "trelvane.h"

namespace trelvane {

// Result codes of the int callbacks; any other non-zero value is a host code passed through.
enum : int {
  ERR_NO_MEMORY = -1002,  // an allocation failed
  ERR_LAUNCH = -1035,     // only printed in the plotter-start warning
  ERR_FILE_OPEN = -1052,  // the data file failed to open at test start
};

// The record arguments are untyped: the host only hands back what the agent registered.
struct AgentCallbacks {
  int (*onTestStart)(DriveContext* context, void* config, void* drive);
  void (*onTestEnd)(DriveContext* context, void* config, void* drive, int testStatus);
  int (*onCommandComplete)(DriveContext* context, void* config, void* drive);
  void* hostEntry;  // the host's own entry; an agent leaves it alone
  int (*registerConfig)(ConfigManager* manager);
  void (*releaseConfig)(void* config);
  int (*registerDrive)(DriveThread* thread);
  void (*releaseDrive)(void* drive);
  const char* (*getDescription)();
};

}  // namespace trelvane

extern "C" {
// Fills entries 1-3 and 5-9 of the table and returns 0.
TRELVANE_AGENT_API int initAgent(trelvane::AgentCallbacks* callbacks);
typedef int (*InitAgentFunction)(trelvane::AgentCallbacks* callbacks);
}
