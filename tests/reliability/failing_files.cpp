#include "failing_files.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace failing_files {

namespace {

std::mutex lock;
bool armed = false;
Fault armedFault = Fault::Open;
std::string armedPath;
std::atomic<bool> hasStruck{false};

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether the armed fault is `fault` for a call about `path`: `exact` for the file's own name only.
bool strikes(const char* path, bool exact, Fault first, Fault second) {
  const std::lock_guard<std::mutex> held(lock);
  if (!armed || (armedFault != first && armedFault != second) || path == nullptr) return false;
  const bool matches = exact ? armedPath == path : std::strncmp(path, armedPath.c_str(), armedPath.size()) == 0;
  if (matches) hasStruck = true;
  return matches;
}

// A file that takes its first bytes and then finds the disk full.
struct FillingFile {
  FILE* file;
  std::size_t room;
};

ssize_t writeUntilFull(void* cookie, const char* data, std::size_t size) {
  auto& f = *static_cast<FillingFile*>(cookie);
  if (f.room == 0) {
    errno = ENOSPC;
    return -1;
  }
  const std::size_t taken = std::fwrite(data, 1, size < f.room ? size : f.room, f.file);
  f.room -= taken;
  std::fflush(f.file);
  return static_cast<ssize_t>(taken);
}

int closeFilling(void* cookie) {
  auto* f = static_cast<FillingFile*>(cookie);
  const int closed = std::fclose(f->file);
  delete f;
  return closed;
}

}  // namespace

void arm(Fault fault, const std::string& path) {
  const std::lock_guard<std::mutex> held(lock);
  armed = true;
  armedFault = fault;
  armedPath = path;
  hasStruck = false;
}

void disarm() {
  const std::lock_guard<std::mutex> held(lock);
  armed = false;
}

bool struck() { return hasStruck; }

}  // namespace failing_files

using failing_files::Fault;

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto realFopen = failing_files::real<FILE* (*)(const char*, const char*)>("fopen");
  if (failing_files::strikes(path, false, Fault::Open, Fault::Open)) {
    errno = ENOSPC;
    return nullptr;
  }
  FILE* file = realFopen(path, mode);
  if (file == nullptr || !failing_files::strikes(path, false, Fault::Write, Fault::Write)) return file;
  cookie_io_functions_t functions = {nullptr, failing_files::writeUntilFull, nullptr, failing_files::closeFilling};
  FILE* filling = fopencookie(new failing_files::FillingFile{file, 16}, mode, functions);
  return filling != nullptr ? filling : file;
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto realRename = failing_files::real<int (*)(const char*, const char*)>("rename");
  if (failing_files::strikes(to, true, Fault::Rename, Fault::RenameAndRemove)) {
    errno = EACCES;
    return -1;
  }
  return realRename(from, to);
}

extern "C" int remove(const char* path) noexcept {
  static const auto realRemove = failing_files::real<int (*)(const char*)>("remove");
  if (failing_files::strikes(path, true, Fault::RenameAndRemove, Fault::RenameAndRemove)) {
    errno = EACCES;
    return -1;
  }
  return realRemove(path);
}
