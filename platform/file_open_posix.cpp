#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_open.h"

namespace histogram::platform {

namespace {

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  if (S_ISCHR(mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  return FileKind::Other;
}

// What the report may write to: a regular file, or a character device written without waiting. A
// folder is not refused but fails to open, as it always did.
bool writable(FileKind kind) {
  return kind == FileKind::Regular || kind == FileKind::CharacterDevice || kind == FileKind::Folder;
}

}  // namespace

FileKind fileKindAt(const std::string& path) noexcept {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return FileKind::Nothing;
  return kindOf(info.st_mode);
}

const char* fileKindWords(FileKind kind) noexcept {
  switch (kind) {
    case FileKind::Nothing:
      return "nothing";
    case FileKind::Regular:
      return "a regular file";
    case FileKind::Folder:
      return "a folder";
    case FileKind::Fifo:
      return "a FIFO (named pipe)";
    case FileKind::Socket:
      return "a socket";
    case FileKind::CharacterDevice:
      return "a character device";
    case FileKind::BlockDevice:
      return "a block device";
    case FileKind::Other:
      break;
  }
  return "neither a regular file nor a device";
}

OpenedFile openForWriting(const std::string& path, bool cutToZero) noexcept {
  OpenedFile opened;
  const FileKind before = fileKindAt(path);
  if (before != FileKind::Nothing && !writable(before)) {
    opened.refused = before;
    return opened;
  }
  // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting for one, and a
  // file under another process's lease is not waited on. No O_TRUNC: what was opened is looked at
  // before anything of it is cut.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    // Put there since the first look.
    const FileKind now = fileKindAt(path);
    if (now != FileKind::Nothing && !writable(now)) opened.refused = now;
    errno = error;
    return opened;
  }
  struct stat info {};
  const FileKind kind = fstat(fd, &info) == 0 ? kindOf(info.st_mode) : FileKind::Other;
  if (!writable(kind) || kind == FileKind::Folder) {
    close(fd);
    opened.refused = kind;
    return opened;
  }
  if (kind == FileKind::Regular) {
    const int flags = fcntl(fd, F_GETFL);
    if ((cutToZero && ftruncate(fd, 0) != 0) || flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      close(fd);
      return opened;
    }
  }
  opened.file = fdopen(fd, "w");
  if (opened.file == nullptr) close(fd);
  return opened;
}

}  // namespace histogram::platform
