#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "file_open.h"

namespace histogram::platform {

FileKind fileKindAt(const std::string& path) noexcept {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Nothing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::CharacterDevice;
  return FileKind::Regular;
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
      return "a pipe";
    case FileKind::Socket:
      return "a socket";
    case FileKind::CharacterDevice:
      return "a device";
    case FileKind::BlockDevice:
      return "a device";
    case FileKind::Other:
      break;
  }
  return "no file on a disk";
}

OpenedFile openForWriting(const std::string& path, bool cutToZero) noexcept {
  OpenedFile opened;
  const FileKind before = fileKindAt(path);
  // A folder is not refused but fails to open, as it always did.
  if (before != FileKind::Nothing && before != FileKind::Regular && before != FileKind::Folder) {
    opened.refused = before;
    return opened;
  }
  // Shared as the run-time's fopen shares a file it writes; opened where it stands, then looked at
  // before anything of it is cut.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return opened;
  // Only a file on a disk: a pipe or a device (a console, a port) can hold a write up for ever.
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    CloseHandle(handle);
    opened.refused = type == FILE_TYPE_PIPE   ? FileKind::Fifo
                     : type == FILE_TYPE_CHAR ? FileKind::CharacterDevice
                                              : FileKind::Other;
    return opened;
  }
  if (cutToZero && !SetEndOfFile(handle)) {
    CloseHandle(handle);
    return opened;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_TEXT);
  if (fd == -1) {
    CloseHandle(handle);
    return opened;
  }
  opened.file = _fdopen(fd, "w");
  if (opened.file == nullptr) _close(fd);  // closes the handle too
  return opened;
}

}  // namespace histogram::platform
