#include "sim/os/module_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace sim::module {

void* open(const std::string& path, std::string& reason) {
  // A name without a slash would be looked for on the library path, not in the current folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* const handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* said = dlerror();
    reason = said != nullptr ? said : "unknown reason";
  }
  return handle;
}

Symbol symbol(void* handle, const char* name) { return reinterpret_cast<Symbol>(dlsym(handle, name)); }

void close(void* handle) { dlclose(handle); }

namespace {

extern "C" int addModule(struct dl_phdr_info* info, size_t, void* modules) {
  // The program's own entry has no name, and the kernel's vDSO no file.
  if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/') {
    static_cast<std::vector<std::string>*>(modules)->push_back(info->dlpi_name);
  }
  return 0;
}

std::string programPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::vector<std::string> loadedModules() {
  std::vector<std::string> modules;
  if (const std::string program = programPath(); !program.empty()) modules.push_back(program);
  dl_iterate_phdr(addModule, &modules);
  return modules;
}

std::string programFolder() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace sim::module
