#include "sim/os/positional_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

std::string why() { return std::strerror(errno); }

}  // namespace

PositionalFile::~PositionalFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// Without blocking: a FIFO with no writer would hold open() for ever, deaf to a stop request.
// What was opened is then told apart by describe(); reads of a regular file never block anyway.
bool PositionalFile::open(const std::string& path, std::string& reason) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = why();
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle_ = fd;
  return true;
}

bool PositionalFile::describe(Kind& kind, std::uint64_t& size, std::string& reason) const {
  struct stat info {};
  if (fstat(static_cast<int>(handle_), &info) != 0) {
    reason = why();
    return false;
  }
  kind = S_ISDIR(info.st_mode) ? Kind::Directory : S_ISREG(info.st_mode) ? Kind::Regular : Kind::Other;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool PositionalFile::readAt(char* buffer, std::size_t length, std::uint64_t offset, std::string& reason) const {
  while (length > 0) {
    const ssize_t got = pread(static_cast<int>(handle_), buffer, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      reason = got == 0 ? std::string() : why();
      return false;
    }
    buffer += got;
    length -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace sim
