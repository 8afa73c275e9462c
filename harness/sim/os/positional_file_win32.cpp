#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "sim/os/positional_file.h"
#include "sim/os/system_error_text.h"

namespace sim {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

PositionalFile::~PositionalFile() {
  if (handle_ != -1) CloseHandle(handleOf(handle_));
}

bool PositionalFile::open(const std::string& path, std::string& reason) {
  // Backup semantics, so that a folder opens too and is then named as one.
  HANDLE const file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = systemErrorText(GetLastError(), path);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool PositionalFile::describe(Kind& kind, std::uint64_t& size, std::string& reason) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handleOf(handle_), &info)) {
    reason = systemErrorText(GetLastError());
    return false;
  }
  const DWORD type = GetFileType(handleOf(handle_));
  kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Directory
         : type == FILE_TYPE_DISK                                ? Kind::Regular
                                                                 : Kind::Other;
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

bool PositionalFile::readAt(char* buffer, std::size_t length, std::uint64_t offset, std::string& reason) const {
  while (length > 0) {
    // The offset goes with each read, so that threads reading one handle do not share a position.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), buffer, asked, &got, &at)) {
      const DWORD code = GetLastError();
      reason = code == ERROR_HANDLE_EOF ? std::string() : systemErrorText(code);
      return false;
    }
    if (got == 0) {
      reason.clear();
      return false;
    }
    buffer += got;
    length -= got;
    offset += got;
  }
  return true;
}

}  // namespace sim
