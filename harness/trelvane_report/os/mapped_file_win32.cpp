#include "mapped_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace trelvane_report {

namespace {

// A UTF-8 path as the system's wide names take it; empty when it is no UTF-8.
std::wstring widePath(const std::string& path) {
  if (path.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), &wide[0], length);
  return wide;
}

}  // namespace

bool MappedFile::open(const std::string& path) {
  close();
  const std::wstring wide = widePath(path);
  if (wide.empty()) return false;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Only a file on a disk: a pipe or a device (a console, a port) can hold a read up for ever.
  bool opened = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0;
  if (opened && size.QuadPart > 0) {
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    // The view keeps the mapping open.
    if (mapping != nullptr) CloseHandle(mapping);
    opened = view != nullptr;
    if (opened) {
      mapping_ = view;
      data_ = static_cast<const char*>(view);
      size_ = static_cast<std::size_t>(size.QuadPart);
    }
  }
  CloseHandle(file);
  return opened;
}

void MappedFile::close() {
  if (mapping_ != nullptr) UnmapViewOfFile(mapping_);
  mapping_ = nullptr;
  data_ = "";
  size_ = 0;
}

}  // namespace trelvane_report
