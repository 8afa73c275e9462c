#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "report_lock.h"

namespace histogram::platform {

namespace {

void sleepMs(unsigned ms) {
  timespec pause{};
  pause.tv_sec = static_cast<time_t>(ms / 1000);
  pause.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

int openForLock(const std::string& path) {
  // Not even a look through a FIFO: opened for reading, it would meet a writer waiting there.
  struct stat first {};
  if (stat(path.c_str(), &first) == 0 && !S_ISREG(first.st_mode)) return -1;
  // Read access is enough for the lock; the report's own opening of the file says what fails.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

OpenedFile openToProbe(const std::string& dataPath) noexcept {
  OpenedFile opened = openForWriting(dataPath, false);
  if (opened.file == nullptr) return opened;
  const int fd = fileno(opened.file);
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const int cut = ftruncate(fd, 0);
    flock(fd, LOCK_UN);
    if (cut != 0) {
      std::fclose(opened.file);
      opened.file = nullptr;
    }
  }
  return opened;
}

ReportLock::Taken ReportLock::take(const std::string& dataPath, unsigned waitMs) noexcept {
  release();
  const int fd = openForLock(dataPath);
  if (fd < 0) return Taken::NoLock;
  // Polled rather than waited on in flock: a wait of flock's own has no bound.
  unsigned waited = 0;
  unsigned pause = 1;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Taken::Held;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      return Taken::NoLock;
    }
    if (waited >= waitMs) break;
    sleepMs(pause);
    waited += pause;
    if (pause < 16) pause *= 2;
  }
  close(fd);
  return Taken::Busy;
}

void ReportLock::release() noexcept {
  if (fd_ < 0) return;
  close(fd_);  // lets the lock go
  fd_ = -1;
}

}  // namespace histogram::platform
