/*
 * Takes an exclusive lock on one byte of a data file, so that one handle at a time holds it.
 * take() opens the file and retries lockByte() until the lock is held or the wait runs out; a held
 * lock lives as long as handle_, which release() closes. openToProbe() borrows the same byte just
 * long enough to cut the file.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <cstdio>

#include "report_lock.h"

namespace histogram::platform {

namespace {

// The byte locked: far past the end of any data file, so that the lock, which Windows enforces on
// every other handle's reads and writes of the bytes it covers, never meets one.
constexpr DWORD kLockedOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockedOffsetLow = 0xFFFFFFFE;

bool lockByte(HANDLE handle) {
  OVERLAPPED at{};
  at.Offset = kLockedOffsetLow;
  at.OffsetHigh = kLockedOffsetHigh;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

}  // namespace

OpenedFile openToProbe(const std::string& dataPath) noexcept {
  OpenedFile opened = openForWriting(dataPath, false);
  if (opened.file == nullptr) return opened;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(opened.file)));
  // A file whose byte another handle holds is handed back open but uncut, so that its holder's
  // data is not lost.
  if (handle != INVALID_HANDLE_VALUE && lockByte(handle)) {
    const bool cut = SetEndOfFile(handle) != 0;
    OVERLAPPED at{};
    at.Offset = kLockedOffsetLow;
    at.OffsetHigh = kLockedOffsetHigh;
    UnlockFileEx(handle, 0, 1, 0, &at);
    if (!cut) {
      std::fclose(opened.file);
      opened.file = nullptr;
    }
  }
  return opened;
}

ReportLock::Taken ReportLock::take(const std::string& dataPath, unsigned waitMs) noexcept {
  release();
  const DWORD attributes = GetFileAttributesA(dataPath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return Taken::NoLock;
  }
  const HANDLE handle =
      CreateFileA(dataPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Taken::NoLock;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return Taken::NoLock;
  }
  // Pauses run 1, 2, 4, 8, 16, 16 ... ms, and the limit is checked only before a pause: with
  // waitMs 20 the tries come after about 0, 1, 3, 7, 15 and 31 ms, then Busy. A waitMs of 0 gives
  // one try.
  unsigned waited = 0;
  DWORD pause = 1;
  for (;;) {
    if (lockByte(handle)) {
      handle_ = handle;
      return Taken::Held;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
      CloseHandle(handle);
      return Taken::NoLock;
    }
    if (waited >= waitMs) break;
    Sleep(pause);
    waited += pause;
    if (pause < 16) pause *= 2;
  }
  CloseHandle(handle);
  return Taken::Busy;
}

void ReportLock::release() noexcept {
  if (handle_ == nullptr) return;
  CloseHandle(static_cast<HANDLE>(handle_));  // lets the lock go
  handle_ = nullptr;
}

}  // namespace histogram::platform
