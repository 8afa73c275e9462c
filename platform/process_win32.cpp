#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "process.h"

namespace histogram::platform {

bool startDetached(const std::string& commandText) {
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
    return false;
  }
  // The plotter runs on its own: nothing waits for it or tracks it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace histogram::platform
