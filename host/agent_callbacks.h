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
//
// The life cycle: initAgent; registerConfig once; registerDrive once per drive; then, for each
// test of a drive, onTestStart, onCommandComplete per command, onTestEnd; releaseDrive per drive;
// releaseConfig last. Each entry is tagged [thread] [place in the life cycle]. A drive's own calls
// never overlap one another, whichever thread makes them; different drives' calls may run at
// once, on their own threads.
struct AgentCallbacks {
  // [the drive's thread] [each test's start, after registerDrive; 0 lets the test run]
  int (*onTestStart)(DriveContext* context, void* config, void* drive);
  // [the drive's thread] [each test's end that followed a successful onTestStart, after its last
  // onCommandComplete, whatever the test's status]
  void (*onTestEnd)(DriveContext* context, void* config, void* drive, int testStatus);
  // [the drive's thread, inside the host's handling of the completion] [once per completed command,
  // between onTestStart and onTestEnd: the per-command path]
  int (*onCommandComplete)(DriveContext* context, void* config, void* drive);
  void* hostEntry;  // the host's own entry; an agent leaves it alone
  // [any thread, while no other call runs] [once, after initAgent, before any drive is registered]
  int (*registerConfig)(ConfigManager* manager);
  // [any thread, while no other call runs] [once, last: after every drive's release]
  void (*releaseConfig)(void* config);
  // [any thread; drives may register at once] [once per drive, after registerConfig, before its
  // first test]
  int (*registerDrive)(DriveThread* thread);
  // [any thread, while none of the drive's own calls runs] [once per drive, after its last test]
  void (*releaseDrive)(void* drive);
  // [any thread] [any time after initAgent; the text lives as long as the module]
  const char* (*getDescription)();
};

}  // namespace trelvane

extern "C" {
// Fills entries 1-3 and 5-9 of the table and returns 0.
TRELVANE_AGENT_API int initAgent(trelvane::AgentCallbacks* callbacks);
typedef int (*InitAgentFunction)(trelvane::AgentCallbacks* callbacks);
}
