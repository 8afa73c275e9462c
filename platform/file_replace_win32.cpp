/*
 * Tells what a name holds from its attributes alone, without opening it, and removes or replaces
 * files by name.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "file_replace.h"

namespace histogram::platform {

PathHolds whatIsAt(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathHolds::Nothing;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return PathHolds::Other;
  return PathHolds::RegularFile;
}

std::string linkTarget(const std::string& path) { return path; }

bool isRegularFileItself(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // The attributes are those of a symbolic link itself, not of its target, so a link shows here as
  // a reparse point.
  const DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & notAFile) == 0;
}

bool removeRegularFileAt(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  // DeleteFileA would remove a symbolic link itself, so the attributes are tested first.
  return (attributes & notAFile) == 0 && DeleteFileA(path.c_str()) != 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy;
  // write-through returns only once the move is on the disk.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

unsigned long processNumber() { return GetCurrentProcessId(); }

}  // namespace histogram::platform
