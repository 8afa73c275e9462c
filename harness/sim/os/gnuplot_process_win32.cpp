#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/os/gnuplot_process.h"
#include "sim/os/system_error_text.h"

namespace sim {

namespace {

// The program the search finds for `name` (this program's folder, the system's, then PATH), or empty.
std::string programOnPath(const char* name) {
  char found[MAX_PATH * 4];
  const DWORD length = SearchPathA(nullptr, name, nullptr, sizeof found, found, nullptr);
  return length > 0 && length < sizeof found ? std::string(found, length) : std::string();
}

// One argument as the C run-time's parser reads it back: quoted, with the backslashes before a
// quote (and before the closing quote) doubled.
std::string quotedArgument(const std::string& argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

std::string findGnuplot(const std::string& pngPath, std::string& error) {
  std::string program = programOnPath("gnuplot.exe");
  if (program.empty()) program = programOnPath("wgnuplot.exe");
  if (program.empty()) {
    error = "cannot run gnuplot to draw " + pngPath +
            ": neither gnuplot.exe nor wgnuplot.exe is on PATH; install "
            "gnuplot and add its bin folder to PATH, or leave out --png";
  }
  return program;
}

GnuplotRun runGnuplot(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& pngPath) {
  GnuplotRun run;
  std::string commandText = quotedArgument(program);
  for (std::size_t i = 1; i < arguments.size(); ++i) commandText += " " + quotedArgument(arguments[i]);
  std::vector<char> commandLine(commandText.begin(), commandText.end());
  commandLine.push_back('\0');

  // gnuplot's messages come back through a pipe, to be shown when it fails.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE messagesRead = nullptr, messagesWrite = nullptr;
  if (!CreatePipe(&messagesRead, &messagesWrite, &inherited, 0)) {
    run.failure = "cannot run gnuplot to draw " + pngPath + ": " + systemErrorText(GetLastError());
    return run;
  }
  SetHandleInformation(messagesRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE const nothing =
      CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = messagesWrite;
  startup.hStdError = messagesWrite;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &child);
  const DWORD startError = GetLastError();
  CloseHandle(messagesWrite);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (!started) {
    CloseHandle(messagesRead);
    run.failure = "cannot run " + program + " to draw " + pngPath + ": " + systemErrorText(startError, program);
    return run;
  }
  CloseHandle(child.hThread);
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(messagesRead, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    if (run.said.size() < 4000) run.said.append(chunk, got);
  }
  CloseHandle(messagesRead);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  run.endedWell = status == 0;
  run.ending = "exit status " + std::to_string(status);
  return run;
}

bool createNewFile(const std::string& path, bool& taken, std::string& error) {
  HANDLE const file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = systemErrorText(code);
    return false;
  }
  CloseHandle(file);
  return true;
}

std::string flushToDisk(const std::string& path) {
  HANDLE const file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return systemErrorText(GetLastError());
  const bool flushed = FlushFileBuffers(file) != 0;
  const DWORD error = GetLastError();
  CloseHandle(file);
  return flushed ? std::string() : systemErrorText(error);
}

std::string replaceFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? std::string()
                                                                          : systemErrorText(GetLastError());
}

}  // namespace sim
