#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "file_replace.h"

namespace histogram::platform {

PathHolds whatIsAt(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PathHolds::Nothing;
  return S_ISREG(info.st_mode) ? PathHolds::RegularFile : PathHolds::Other;
}

namespace {

// The folder part of `path`, its last '/' included ("" for a name alone).
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// realpath()'s answer, or empty; its buffer is the C library's, so that no report's stack holds
// PATH_MAX bytes for it.
std::string resolved(const char* path) {
  char* const made = realpath(path, nullptr);
  if (made == nullptr) return std::string();
  std::string text;
  try {
    text = made;
  } catch (...) {
    std::free(made);
    throw;
  }
  std::free(made);
  return text;
}

}  // namespace

std::string linkTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // The chain followed link by link, as far as the system follows one (40 links on Linux). The
  // buffer is on the heap: every file a report writes comes here, and few through a link.
  std::string at = path;
  std::string next(PATH_MAX, '\0');
  for (int links = 0; links < 40; ++links) {
    const ssize_t length = readlink(at.c_str(), &next[0], next.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= next.size()) return path;
    const std::string named(next.data(), static_cast<std::size_t>(length));
    at = named[0] == '/' ? named : folderOf(at) + named;
    if (lstat(at.c_str(), &info) != 0) {
      if (errno != ENOENT) return path;
      // A dangling link: the file it names is made, in its folder as that resolves.
      const std::string name = at.substr(folderOf(at).size());
      if (name.empty()) return at;
      const std::string made = resolved(folderOf(at).empty() ? "." : folderOf(at).c_str());
      if (made.empty()) return at;
      return made == "/" ? made + name : made + "/" + name;
    }
    if (S_ISLNK(info.st_mode)) continue;
    if (!S_ISREG(info.st_mode)) return path;
    const std::string target = resolved(at.c_str());
    return !target.empty() ? target : path;
  }
  return path;
}

bool isRegularFileItself(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool removeRegularFileAt(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::remove(path.c_str()) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace histogram::platform
