#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <new>
#include <vector>

#include "sim/os/fresh_blocks.h"
#include "sim/os/shown_text.h"
#include "sim/os/system_error_text.h"
#include "sim/os/target.h"
#include "sim/os/target_system.h"

namespace sim {

namespace {

constexpr std::size_t kAlignment = 4096;

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string why() { return systemErrorText(GetLastError()); }

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Writes a new or empty file to the region's size. Written, not just allocated: reads of
// allocated but unwritten blocks return zeros without reaching the device.
// A stop request ends it within a chunk, as failed.
bool fill(HANDLE file, std::uint64_t size, std::string& error, const std::string& path, const std::atomic<int>* stop) {
  std::vector<unsigned char> chunk(1u << 20);
  // What the region holds before any command writes it: data that does not compress either, so
  // that reads of it are not flattered by a compressing drive or file system.
  FreshBlocks data(0x5EED0F7A26E7F111ull);
  for (std::uint64_t done = 0; done < size;) {
    if (stop != nullptr && stop->load() != 0) {
      error =
          "interrupted while writing the target " + path + " to " + std::to_string(size) + " bytes; no test was run";
      return false;
    }
    const DWORD length = static_cast<DWORD>(std::min<std::uint64_t>(chunk.size(), size - done));
    data.fill(chunk.data(), length);
    OVERLAPPED where = at(done);
    DWORD written = 0;
    if (!WriteFile(file, chunk.data(), length, &written, &where) || written == 0) {
      error = "cannot write the target " + path + " to " + std::to_string(size) +
              " bytes: " + (written == 0 && GetLastError() == ERROR_SUCCESS ? std::string("nothing written") : why()) +
              "; free some space or give a smaller --region";
      return false;
    }
    done += written;
  }
  if (!FlushFileBuffers(file)) {
    error = "cannot flush the target " + path + ": " + why();
    return false;
  }
  return true;
}

HANDLE openTarget(const std::string& path, DWORD access, DWORD creation, DWORD flags) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

constexpr DWORD kUnbuffered = FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH;

DWORD accessOf(const TargetSettings& settings) { return settings.writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ; }

// Wine's own export: the program runs under Wine, not Windows.
bool runningUnderWine() {
  HMODULE const ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

namespace target_system {

// A "\\.\" path is the device; a folder is refused.
bool prepare(const TargetSettings& settings, bool& device, bool& created, std::string& error, std::string& notes) {
  const std::string& path = settings.path;
  device = isDevice(path);
  if (device) {
    if (!settings.writes || settings.writeDevice) return true;
    error = "the target " + path +
            " is a device and writes would destroy its data; give --read-percent 100, "
            "or --write-device to allow the writes";
    return false;
  }
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) {
      error = "cannot use the target " + path + ": " + systemErrorText(code);
      return false;
    }
    HANDLE const file = openTarget(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, 0);
    if (file == INVALID_HANDLE_VALUE) {
      error = "cannot create the target " + path + ": " + why() + "; check that its folder exists and is writable";
      return false;
    }
    const bool filled = fill(file, settings.regionSize, error, path, settings.stop);
    CloseHandle(file);
    if (!filled) {
      DeleteFileA(path.c_str());
      return false;
    }
    created = true;
    notes += "created the target " + shownText(path) + " (" + std::to_string(settings.regionSize) + " bytes)\n";
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "the target " + path + " is a folder; give a file (created when missing) or a physical drive";
    return false;
  } else if (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0) {
    // An empty file is taken as one to fill, for reads as for writes.
    HANDLE const file = openTarget(path, GENERIC_WRITE, OPEN_EXISTING, 0);
    if (file == INVALID_HANDLE_VALUE) {
      error = "cannot fill the empty target " + path + ": " + why() + "; give a file this program may write";
      return false;
    }
    const bool filled = fill(file, settings.regionSize, error, path, settings.stop);
    LARGE_INTEGER start{};
    if (!filled && (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))) {
      error += " (and it could not be emptied again: " + why() + ")";
    }
    CloseHandle(file);
    if (!filled) return false;
    notes += "filled the empty target " + shownText(path) + " (" + std::to_string(settings.regionSize) + " bytes)\n";
  }
  return true;
}

// The target's handle, unbuffered where the file system allows it.
std::intptr_t openUnbuffered(const TargetSettings& settings, bool& direct, std::string& error, std::string& notes) {
  const std::string& path = settings.path;
  const DWORD access = accessOf(settings);
  HANDLE file = openTarget(path, access, OPEN_EXISTING, kUnbuffered);
  direct = file != INVALID_HANDLE_VALUE;
  if (!direct && GetLastError() == ERROR_INVALID_PARAMETER) {
    file = openTarget(path, access, OPEN_EXISTING, 0);
    if (file != INVALID_HANDLE_VALUE) {
      notes += "the file system of " + shownText(path) +
               " does not allow unbuffered I/O; using buffered I/O, so times "
               "include the file cache\n";
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    error =
        "cannot open the target " + path + (settings.writes ? " for reading and writing: " : " for reading: ") + why();
  }
  return reinterpret_cast<std::intptr_t>(file);
}

bool sizeOf(std::intptr_t handle, bool device, const std::string& path, std::uint64_t& size, std::string& error) {
  HANDLE const file = handleOf(handle);
  if (device) {
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    if (!DeviceIoControl(file, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned, nullptr)) {
      error = "cannot read the size of the device " + path + ": " + why();
      return false;
    }
    size = static_cast<std::uint64_t>(length.Length.QuadPart);
    return true;
  }
  LARGE_INTEGER now;
  if (!GetFileSizeEx(file, &now)) {
    error = "cannot read the size of the target " + path + ": " + why();
    return false;
  }
  size = static_cast<std::uint64_t>(now.QuadPart);
  return true;
}

// The unbuffered read of one block, refused with ERROR_INVALID_PARAMETER.
bool keepDirectIfAllowed(const TargetSettings& settings, std::intptr_t& handle, bool& direct, std::string& error,
                         std::string& notes) {
  void* const probe = ::operator new(settings.blockSize, std::align_val_t(kAlignment), std::nothrow);
  if (probe == nullptr) {
    error = "out of memory for a block of " + std::to_string(settings.blockSize) + " bytes";
    return false;
  }
  OVERLAPPED where = at(0);
  DWORD got = 0;
  const bool read = ReadFile(handleOf(handle), probe, settings.blockSize, &got, &where) != 0;
  const DWORD probeError = GetLastError();
  ::operator delete(probe, std::align_val_t(kAlignment));
  if (read || probeError != ERROR_INVALID_PARAMETER) return true;
  CloseHandle(handleOf(handle));
  HANDLE const file = openTarget(settings.path, accessOf(settings), OPEN_EXISTING, 0);
  handle = reinterpret_cast<std::intptr_t>(file);
  direct = false;
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot open the target " + settings.path + ": " + why();
    return false;
  }
  notes += "unbuffered I/O refused a block of " + std::to_string(settings.blockSize) + " bytes on " +
           shownText(settings.path) +
           "; using buffered I/O, so times include the file cache (try a --block-size that is a multiple of the "
           "device's sector)\n";
  return true;
}

void noteUnbuffered(const TargetSettings& settings, std::string& notes) {
  if (!runningUnderWine()) return;
  // Wine grants the flag and opens the Unix file without O_DIRECT all the same.
  notes += "under Wine the target " + shownText(settings.path) +
           " is not read and written unbuffered: Wine opens it without "
           "O_DIRECT whatever FILE_FLAG_NO_BUFFERING asks, so times include the page cache\n";
}

}  // namespace target_system

Target::~Target() {
  if (handleOf(handle_) != INVALID_HANDLE_VALUE) CloseHandle(handleOf(handle_));
}

std::intptr_t Target::openChannel(std::string& error) const {
  HANDLE const channel = openTarget(settings_.path, accessOf(settings_), OPEN_EXISTING, direct_ ? kUnbuffered : 0);
  if (channel == INVALID_HANDLE_VALUE) {
    error = "cannot open the target " + settings_.path + " again for its own transfers: " + why();
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(channel);
}

void Target::closeChannel(std::intptr_t channel) const { CloseHandle(handleOf(channel)); }

Transfer Target::transfer(std::intptr_t channel, bool isRead, unsigned char* buffer, std::uint64_t offset) const {
  OVERLAPPED where = at(offset);
  DWORD done = 0;
  const BOOL moved = isRead ? ReadFile(handleOf(channel), buffer, settings_.blockSize, &done, &where)
                            : WriteFile(handleOf(channel), buffer, settings_.blockSize, &done, &where);
  if (!moved) {
    const DWORD code = GetLastError();
    // A read at or past the end: nothing moved, as POSIX's pread reports it.
    if (code == ERROR_HANDLE_EOF) return {false, 0, 0};
    return {true, code != 0 ? static_cast<std::uint32_t>(code) : shortTransferStatus(), 0};
  }
  return {false, 0, static_cast<std::uint32_t>(done)};
}

std::uint32_t shortTransferStatus() { return ERROR_HANDLE_EOF; }

bool isDevice(const std::string& path) { return path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0; }

const char* const kDeviceName = "device";

std::string transferErrorText(std::uint32_t status) { return systemErrorText(status); }

}  // namespace sim
