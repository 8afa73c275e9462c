// Declarations of the host library's classes that the agent compiles against.
// The agent only ever receives pointers to these objects from the host; it never creates them.
#pragma once

#include <string>

#include "export.h"

namespace trelvane {

// Event-log severities.
enum : int {
  LOG_INFO = 0,     // a file written, the plotter started
  LOG_WARNING = 1,  // a report step failed
  LOG_ERROR = 2,    // a test could not start
};

class TRELVANE_HOST_API ConfigManager {
 public:
  int registerConfigData(void* data, unsigned long long size);
  int addU32(const std::string& name, unsigned int* value, unsigned int minimum, unsigned int maximum,
             const std::string& description);
  int addBool(const std::string& name, bool* value, const std::string& description);
  int addString(const std::string& name, std::string* value, const std::string& description);

 protected:
  ConfigManager() = default;
  ~ConfigManager() = default;
};

class TRELVANE_HOST_API DriveThread {
 public:
  // Returns the host-owned variable of that name; a non-zero *error afterwards means failure.
  unsigned int* mapU32(const char* name, unsigned int count, int* error, unsigned int flags);
  int registerDriveData(void* data);

 protected:
  DriveThread() = default;
  ~DriveThread() = default;
};

class TRELVANE_HOST_API EventLog {
 public:
  void logf(int severity, const char* format, ...);

 protected:
  EventLog() = default;
  ~EventLog() = default;
};

// The host's queue of free command tags. The accessors are exported by the agent module.
class FreeTagQueue {
 public:
  FreeTagQueue(unsigned int maxQueueDepth, unsigned int queueDepth, unsigned int targetQueueDepth)
      : maxQueueDepth_(maxQueueDepth), queueDepth_(queueDepth), targetQueueDepth_(targetQueueDepth) {}

  TRELVANE_AGENT_API unsigned int getMaxQueueDepth() const;
  TRELVANE_AGENT_API unsigned int getQueueDepth() const;
  TRELVANE_AGENT_API unsigned int targetQueueDepth() const;
  TRELVANE_AGENT_API bool targetQueueDepthIsLocked() const;
  TRELVANE_AGENT_API void lockTargetQueueDepth();
  TRELVANE_AGENT_API void unlockTargetQueueDepth();

 private:
  unsigned int maxQueueDepth_;
  [[maybe_unused]] void* hostQueueState_[4] = {};  // the host's own members, not touched by the accessors
  unsigned int queueDepth_;
  unsigned int targetQueueDepth_;
  bool targetDepthLocked_ = false;
};

class TaggedBuffer {
 public:
  explicit TaggedBuffer(bool sharedMode) : sharedMode_(sharedMode) {}

  TRELVANE_AGENT_API bool isSharedMode() const;

 private:
  bool sharedMode_;
};

// The host object passed first to the test callbacks.
struct DriveContext {
  EventLog* eventLog = nullptr;
  unsigned long long opCount = 0;       // the test's operations so far
  unsigned long long commandTicks = 0;  // elapsed counter ticks of the command just completed
};

}  // namespace trelvane
