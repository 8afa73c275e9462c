#include "standin_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "shared/decimal.h"

namespace standin {

void FaultPlan::fail(HostCall call, int code, unsigned nth) { faults_.push_back({call, nth, code}); }

int FaultPlan::check(HostCall call) {
  const unsigned count = ++calls_[call];
  for (const Fault& fault : faults_) {
    if (fault.call == call && fault.nth == count) return fault.code;
  }
  return 0;
}

const char* kindName(OptionKind kind) {
  switch (kind) {
    case OptionKind::U32:
      return "unsigned 32-bit";
    case OptionKind::Bool:
      return "bool";
    case OptionKind::String:
      return "string";
  }
  return "?";
}

const OptionDeclaration* HostConfig::find(const std::string& name) const {
  for (const OptionDeclaration& option : options_) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string HostConfig::setOption(const std::string& name, const std::string& value) {
  const OptionDeclaration* option = find(name);
  if (option == nullptr) {
    std::string known;
    for (const OptionDeclaration& declared : options_) {
      known += (known.empty() ? "\"" : ", \"") + declared.name + "\"";
    }
    return "unknown option \"" + name + "\"; the declared options are " + known;
  }
  switch (option->kind) {
    case OptionKind::U32: {
      std::uint64_t number = 0;
      if (!parseDecimal(value, 0xFFFFFFFFu, number) || number < option->minimum || number > option->maximum) {
        return "option \"" + name + "\" (" + kindName(option->kind) + ") takes a number from " +
               std::to_string(option->minimum) + " to " + std::to_string(option->maximum) + ", not \"" + value + "\"";
      }
      *static_cast<unsigned int*>(option->value) = static_cast<unsigned int>(number);
      return "";
    }
    case OptionKind::Bool:
      if (value == "true" || value == "1") {
        *static_cast<bool*>(option->value) = true;
      } else if (value == "false" || value == "0") {
        *static_cast<bool*>(option->value) = false;
      } else {
        return "option \"" + name + "\" (bool) takes true or false, not \"" + value + "\"";
      }
      return "";
    case OptionKind::String:
      *static_cast<std::string*>(option->value) = value;
      return "";
  }
  return "option \"" + name + "\" has an unknown kind";
}

std::string HostConfig::valueText(const OptionDeclaration& option) {
  switch (option.kind) {
    case OptionKind::U32:
      return std::to_string(*static_cast<const unsigned int*>(option.value));
    case OptionKind::Bool:
      return *static_cast<const bool*>(option.value) ? "true" : "false";
    case OptionKind::String:
      return *static_cast<const std::string*>(option.value);
  }
  return "";
}

unsigned int& HostDrive::variable(const std::string& name) {
  std::unique_ptr<Variable>& slot = variables_[name];
  if (!slot) slot = std::make_unique<Variable>();
  return slot->value;
}

bool HostDrive::isMapped(const std::string& name) const {
  return std::find(mapped_.begin(), mapped_.end(), name) != mapped_.end();
}

std::vector<LogMessage> HostEventLog::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

void HostEventLog::add(int severity, std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (echo_ != nullptr) {
    if (beforeEcho_ != nullptr) beforeEcho_(beforeEchoContext_);
    std::fprintf(echo_, "[%s] %s\n", severityName(severity), text.c_str());
  }
  messages_.push_back({severity, std::move(text)});
}

const char* severityName(int severity) {
  switch (severity) {
    case trelvane::LOG_INFO:
      return "INFO";
    case trelvane::LOG_WARNING:
      return "WARNING";
    case trelvane::LOG_ERROR:
      return "ERROR";
  }
  return "UNKNOWN";
}

}  // namespace standin

// The host library's entry points, as the agent calls them. Every object the host hands out is
// one of the stand-in classes above.
namespace trelvane {

using standin::HostCall;

int ConfigManager::registerConfigData(void* data, unsigned long long size) {
  auto& self = static_cast<standin::HostConfig&>(*this);
  if (const int code = self.faults.check(HostCall::RegisterConfigData)) return code;
  self.configData_ = data;
  self.configSize_ = size;
  return 0;
}

int ConfigManager::addU32(const std::string& name, unsigned int* value, unsigned int minimum, unsigned int maximum,
                          const std::string& description) {
  auto& self = static_cast<standin::HostConfig&>(*this);
  if (const int code = self.faults.check(HostCall::AddU32)) return code;
  self.options_.push_back({name, standin::OptionKind::U32, value, minimum, maximum, description});
  return 0;
}

int ConfigManager::addBool(const std::string& name, bool* value, const std::string& description) {
  auto& self = static_cast<standin::HostConfig&>(*this);
  if (const int code = self.faults.check(HostCall::AddBool)) return code;
  self.options_.push_back({name, standin::OptionKind::Bool, value, 0, 0, description});
  return 0;
}

int ConfigManager::addString(const std::string& name, std::string* value, const std::string& description) {
  auto& self = static_cast<standin::HostConfig&>(*this);
  if (const int code = self.faults.check(HostCall::AddString)) return code;
  self.options_.push_back({name, standin::OptionKind::String, value, 0, 0, description});
  return 0;
}

unsigned int* DriveThread::mapU32(const char* name, unsigned int, int* error, unsigned int) {
  auto& self = static_cast<standin::HostDrive&>(*this);
  if (const int code = self.faults.check(HostCall::MapU32)) {
    *error = code;
    return nullptr;
  }
  self.mapped_.emplace_back(name);
  return &self.variable(name);
}

int DriveThread::registerDriveData(void* data) {
  auto& self = static_cast<standin::HostDrive&>(*this);
  if (const int code = self.faults.check(HostCall::RegisterDriveData)) return code;
  self.driveData_ = data;
  return 0;
}

void EventLog::logf(int severity, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0u, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  static_cast<standin::HostEventLog&>(*this).add(severity, std::move(text));
}

}  // namespace trelvane
