// A stand-in for the host library: the option store, drive threads with their host variables,
// and the event log, with a way to make any chosen host call fail with a chosen code.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/trelvane.h"

namespace standin {

enum class HostCall { RegisterConfigData, AddU32, AddBool, AddString, MapU32, RegisterDriveData };

// Makes the nth call (counting from 1) of one kind fail with a code.
class TRELVANE_HOST_API FaultPlan {
 public:
  void fail(HostCall call, int code, unsigned nth = 1);
  // Counts a call; returns its injected code, or 0.
  int check(HostCall call);

 private:
  struct Fault {
    HostCall call;
    unsigned nth;
    int code;
  };
  std::vector<Fault> faults_;
  std::map<HostCall, unsigned> calls_;
};

enum class OptionKind { U32, Bool, String };
TRELVANE_HOST_API const char* kindName(OptionKind kind);

struct OptionDeclaration {
  std::string name;
  OptionKind kind;
  void* value;  // unsigned int*, bool* or std::string*
  unsigned int minimum;
  unsigned int maximum;
  std::string description;
};

class TRELVANE_HOST_API HostConfig : public trelvane::ConfigManager {
 public:
  FaultPlan faults;

  const std::vector<OptionDeclaration>& options() const { return options_; }
  const OptionDeclaration* find(const std::string& name) const;
  void* configData() const { return configData_; }
  unsigned long long configSize() const { return configSize_; }

  // Sets a declared option from text, checked against its kind and range.
  // Returns an empty text on success, otherwise what is wrong.
  std::string setOption(const std::string& name, const std::string& value);
  // The option's current value as text.
  static std::string valueText(const OptionDeclaration& option);

 private:
  friend class trelvane::ConfigManager;
  std::vector<OptionDeclaration> options_;
  void* configData_ = nullptr;
  unsigned long long configSize_ = 0;
};

class TRELVANE_HOST_API HostDrive : public trelvane::DriveThread {
 public:
  HostDrive() = default;
  // Said in so many words: MSVC exports the implicit copy of an exported class too, and the
  // variables' owners cannot be copied.
  HostDrive(const HostDrive&) = delete;
  HostDrive& operator=(const HostDrive&) = delete;

  FaultPlan faults;

  // The host-owned variable of that name, made on first use.
  unsigned int& variable(const std::string& name);
  bool isMapped(const std::string& name) const;
  void* driveData() const { return driveData_; }

 private:
  friend class trelvane::DriveThread;
  // Each variable on a cache line of its own, so that no two drives' variables share a line: the
  // tests and benchmarks of several drives measure the agent through them, and a line moving
  // between two drives' cores would be the stand-in's cost, not the agent's.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4324)  // padded to its alignment, as meant
#endif
  struct alignas(64) Variable {
    unsigned int value = 0;
  };
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
  std::map<std::string, std::unique_ptr<Variable>> variables_;
  std::vector<std::string> mapped_;
  void* driveData_ = nullptr;
};

struct LogMessage {
  int severity;
  std::string text;
  bool operator==(const LogMessage& other) const { return severity == other.severity && text == other.text; }
};

class TRELVANE_HOST_API HostEventLog : public trelvane::EventLog {
 public:
  // Also writes each message to `stream` as "[INFO] text", "[WARNING] text" or "[ERROR] text",
  // calling `beforeEcho(context)` first when given (to clear a progress line on a terminal, say).
  void echoTo(std::FILE* stream, void (*beforeEcho)(void*) = nullptr, void* context = nullptr) {
    echo_ = stream;
    beforeEcho_ = beforeEcho;
    beforeEchoContext_ = context;
  }
  std::vector<LogMessage> messages() const;
  void add(int severity, std::string text);

 private:
  mutable std::mutex mutex_;
  std::vector<LogMessage> messages_;
  std::FILE* echo_ = nullptr;
  void (*beforeEcho_)(void*) = nullptr;
  void* beforeEchoContext_ = nullptr;
};

TRELVANE_HOST_API const char* severityName(int severity);

}  // namespace standin
