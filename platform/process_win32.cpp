#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "error_words.h"
#include "process.h"

namespace histogram::platform {

namespace {

// The system's words for the calling thread's last error, and its code.
std::string lastErrorWords() { return errorWords(GetLastError()); }

}  // namespace

bool startDetached(const std::string& commandText, std::string* why) {
  // The child gets the host's own standard handles and a normal window.
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;

  // CreateProcessA may write into the command line it is given.
  std::vector<char> commandLine(commandText.begin(), commandText.end());
  commandLine.push_back('\0');

  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    if (why != nullptr) *why = lastErrorWords();
    return false;
  }
  // The plotter runs on its own: nothing waits for it or tracks it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace histogram::platform
