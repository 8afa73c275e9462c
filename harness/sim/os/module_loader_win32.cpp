#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

#include "sim/os/module_loader.h"
#include "sim/os/system_error_text.h"

namespace sim::module {

void* open(const std::string& path, std::string& reason) {
  // Made absolute: a relative name would be looked for by the program search (the program's folder
  // first), not in the current folder.
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  const std::string file = length > 0 && length < sizeof full ? std::string(full, length) : path;
  HMODULE const handle = LoadLibraryA(file.c_str());
  if (handle == nullptr) reason = systemErrorText(GetLastError(), path);
  return handle;
}

Symbol symbol(void* handle, const char* name) {
  return reinterpret_cast<Symbol>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void close(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

std::vector<std::string> loadedModules() {
  std::vector<std::string> modules;
  HANDLE const snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    modules.push_back(entry.szExePath);
  }
  CloseHandle(snapshot);
  return modules;
}

std::string programFolder() {
  char self[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return "";
  const std::string path(self, length);
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace sim::module
