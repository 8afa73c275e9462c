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

}  // namespace

std::string linkTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // The chain followed link by link, as far as the system follows one (40 links on Linux).
  std::string at = path;
  for (int links = 0; links < 40; ++links) {
    char next[PATH_MAX];
    const ssize_t length = readlink(at.c_str(), next, sizeof next);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof next) return path;
    const std::string named(next, static_cast<std::size_t>(length));
    at = named[0] == '/' ? named : folderOf(at) + named;
    if (lstat(at.c_str(), &info) != 0) {
      if (errno != ENOENT) return path;
      // A dangling link: the file it names is made, in its folder as that resolves.
      char folder[PATH_MAX];
      const std::string name = at.substr(folderOf(at).size());
      if (name.empty() || realpath(folderOf(at).empty() ? "." : folderOf(at).c_str(), folder) == nullptr) return at;
      const std::string made(folder);
      return made == "/" ? made + name : made + "/" + name;
    }
    if (S_ISLNK(info.st_mode)) continue;
    if (!S_ISREG(info.st_mode)) return path;
    char target[PATH_MAX];
    return realpath(at.c_str(), target) != nullptr ? std::string(target) : path;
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
