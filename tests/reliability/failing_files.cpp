/*
 * Puts its own fopen, open, fdopen, rename, remove and flock in front of the C library's, so that
 * a test can make one chosen operation on one chosen path fail or hang. arm() sets the fault and
 * path, each wrapper asks strikes() whether the call is meant, and other calls go on to the real
 * function. Write and Stall faults work later, through a cookie stream wrapped around the real
 * one. A stalled write needs releaseStall() to go on; waitForStall() tells when one is held.
 */
#include "failing_files.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>

namespace failing_files {

namespace {

// Guards the armed fault, the descriptor set and the stall flags; the two atomics can be used
// without it.
std::mutex lock;
bool armed = false;
Fault armedFault = Fault::Open;
std::string armedPath;
std::atomic<bool> hasStruck{false};
std::set<int> faultyDescriptors;  // opened on the armed file, for fdopen to wrap
std::condition_variable stallChanged;
bool stalling = false;  // a write is held up now
bool stallReleased = false;
std::atomic<int> lockWaitTold{-1};  // the descriptor to tell, until told

template <typename Function>
Function real(const char* name) {
  // RTLD_NEXT looks past this definition to the next one in load order; looking up the name in the
  // ordinary way could find the wrapper itself and recurse.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether the armed fault is `fault` for a call about `path`: `exact` for the file's own name only.
bool strikes(const char* path, bool exact, Fault first, Fault second) {
  const std::lock_guard<std::mutex> held(lock);
  if (!armed || (armedFault != first && armedFault != second) || path == nullptr) return false;
  // The prefix match also catches names built on the armed path: "out/run" strikes "out/run.dat"
  // and "out/run.dat.tmp", while exact takes "out/run" alone.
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
  // With 16 bytes of room, a 40-byte write stores 16 and reports 16; the room is then 0, and a
  // further call gets ENOSPC.
  const std::size_t taken = std::fwrite(data, 1, size < f.room ? size : f.room, f.file);
  f.room -= taken;
  // Pushes the accepted bytes out of the inner stream's buffer at once, so the file really holds
  // the cut-off beginning when the failure is seen.
  std::fflush(f.file);
  return static_cast<ssize_t>(taken);
}

// Runs when the wrapping stream is closed. The cookie owns the inner stream, so both end here, and
// the inner fclose result reaches the caller.
int closeFilling(void* cookie) {
  auto* f = static_cast<FillingFile*>(cookie);
  const int closed = std::fclose(f->file);
  delete f;
  return closed;
}

// A file whose writes wait until the stall is released.
ssize_t writeAfterStall(void* cookie, const char* data, std::size_t size) {
  {
    std::unique_lock<std::mutex> held(lock);
    stalling = true;
    stallChanged.notify_all();
    // Waiting gives up the mutex, so other threads can still open files or call releaseStall().
    // The release stays in force until the next arm(), so later writes pass straight through.
    stallChanged.wait(held, [] { return stallReleased; });
    stalling = false;
  }
  return static_cast<ssize_t>(std::fwrite(data, 1, size, static_cast<FillingFile*>(cookie)->file));
}

// The armed Write or Stall fault put on an opened file.
FILE* withFault(FILE* file, const char* mode, bool stall) {
  cookie_io_functions_t functions = {nullptr, stall ? writeAfterStall : writeUntilFull, nullptr, closeFilling};
  FILE* faulty = fopencookie(new FillingFile{file, 16}, mode, functions);
  return faulty != nullptr ? faulty : file;
}

}  // namespace

void arm(Fault fault, const std::string& path) {
  const std::lock_guard<std::mutex> held(lock);
  stallReleased = false;
  faultyDescriptors.clear();
  armed = true;
  armedFault = fault;
  armedPath = path;
  hasStruck = false;
}

// Does not free a write already held up; that takes releaseStall().
void disarm() {
  const std::lock_guard<std::mutex> held(lock);
  faultyDescriptors.clear();
  armed = false;
}

bool struck() { return hasStruck; }

bool waitForStall(int seconds) {
  std::unique_lock<std::mutex> held(lock);
  // Returns at once if a write is already held, and false if none is by the end of the time.
  return stallChanged.wait_for(held, std::chrono::seconds(seconds), [] { return stalling; });
}

void tellWhenALockIsWaitedOn(int fd) { lockWaitTold = fd; }

void releaseStall() {
  const std::lock_guard<std::mutex> held(lock);
  stallReleased = true;
  stallChanged.notify_all();
}

}  // namespace failing_files

using failing_files::Fault;

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto realFopen = failing_files::real<FILE* (*)(const char*, const char*)>("fopen");
  // Refused before the real call, so no file is created or truncated.
  if (failing_files::strikes(path, false, Fault::Open, Fault::Open)) {
    errno = ENOSPC;
    return nullptr;
  }
  FILE* file = realFopen(path, mode);
  if (file == nullptr) return file;
  // Asked only after the real open has succeeded, so struck() does not report a Write or Stall
  // fault for a file that never opened.
  if (failing_files::strikes(path, false, Fault::Write, Fault::Write))
    return failing_files::withFault(file, mode, false);
  if (failing_files::strikes(path, false, Fault::Stall, Fault::Stall))
    return failing_files::withFault(file, mode, true);
  return file;
}

// The agent opens its files for writing with open() and fdopen(): the fault is put on the
// descriptor at its opening and on the stream when fdopen makes it.
extern "C" int open(const char* path, int flags, ...) {
  static const auto realOpen = failing_files::real<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
  if (writing && failing_files::strikes(path, false, Fault::Open, Fault::Open)) {
    errno = ENOSPC;
    return -1;
  }
  const int fd = realOpen(path, flags, mode);
  if (fd < 0) return fd;
  const bool faulty = writing && failing_files::strikes(path, false, Fault::Write, Fault::Stall);
  // Taken only now because strikes() locks the same mutex, which is not recursive.
  const std::lock_guard<std::mutex> held(failing_files::lock);
  // A number that an earlier faulty descriptor, closed unwrapped, left behind is this one's now.
  failing_files::faultyDescriptors.erase(fd);
  if (faulty) failing_files::faultyDescriptors.insert(fd);
  return fd;
}

extern "C" FILE* fdopen(int fd, const char* mode) noexcept {
  static const auto realFdopen = failing_files::real<FILE* (*)(int, const char*)>("fdopen");
  FILE* file = realFdopen(fd, mode);
  bool faulty = false;
  bool stall = false;
  {
    const std::lock_guard<std::mutex> held(failing_files::lock);
    // Erasing both asks and forgets: the mark serves one fdopen, and a reused descriptor number
    // does not inherit it.
    faulty = failing_files::faultyDescriptors.erase(fd) != 0;
    stall = failing_files::armedFault == Fault::Stall;
  }
  if (file == nullptr || !faulty) return file;
  return failing_files::withFault(file, mode, stall);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto realRename = failing_files::real<int (*)(const char*, const char*)>("rename");
  // Judged by the destination's exact name, so a temporary file that merely begins with the armed
  // path can still be renamed elsewhere.
  if (failing_files::strikes(to, true, Fault::Rename, Fault::RenameAndRemove)) {
    errno = EACCES;
    return -1;
  }
  return realRename(from, to);
}

extern "C" int remove(const char* path) noexcept {
  static const auto realRemove = failing_files::real<int (*)(const char*)>("remove");
  // Under the plain Rename fault removal still works; only RenameAndRemove blocks both.
  if (failing_files::strikes(path, true, Fault::RenameAndRemove, Fault::RenameAndRemove)) {
    errno = EACCES;
    return -1;
  }
  return realRemove(path);
}

extern "C" int flock(int fd, int operation) noexcept {
  static const auto realFlock = failing_files::real<int (*)(int, int)>("flock");
  const int result = realFlock(fd, operation);
  // EWOULDBLOCK comes from a non-blocking request while another holder has the lock, so this marks
  // a caller that found it taken.
  if (result != 0 && errno == EWOULDBLOCK) {
    // The write below may change errno, and the caller needs the one from flock to tell a held
    // lock from a real error.
    const int error = errno;
    // Swapping in -1 claims the descriptor, so repeated or simultaneous lock attempts send a
    // single byte for each request to be told.
    const int told = failing_files::lockWaitTold.exchange(-1);
    if (told >= 0 && write(told, "w", 1) != 1) {
    }
    errno = error;
  }
  return result;
}
