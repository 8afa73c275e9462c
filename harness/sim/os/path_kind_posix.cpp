#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "sim/os/path_kind.h"
#include "sim/os/same_file.h"

namespace sim {

PathKind pathKind(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::Regular;
  if (S_ISDIR(info.st_mode)) return PathKind::Directory;
  if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) return PathKind::Device;
  if (S_ISFIFO(info.st_mode)) return PathKind::Fifo;
  return PathKind::Other;
}

const char* pathKindName(PathKind kind) {
  switch (kind) {
    case PathKind::Missing:
      return "missing";
    case PathKind::Regular:
      return "a regular file";
    case PathKind::Directory:
      return "a folder";
    case PathKind::Device:
      return "a device";
    case PathKind::Fifo:
      return "a FIFO";
    case PathKind::Other:
      break;
  }
  return "neither a regular file nor a folder (a socket?)";
}

std::string throughLinks(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  return resolvedPath(path);
}

std::string nameLengthProblem(const std::string& path) {
  const std::string resolved = resolvedPath(path);
  if (resolved.size() >= PATH_MAX) {
    return "it is " + std::to_string(resolved.size()) + " bytes long with its links followed, longer than the " +
           std::to_string(PATH_MAX - 1) + " that this system allows for a path";
  }
  for (std::size_t start = 0; start < resolved.size();) {
    const std::size_t end = std::min(resolved.find('/', start), resolved.size());
    // The folder's own file system says how long a name in it may be.
    const std::string folder = start <= 1 ? "/" : resolved.substr(0, start - 1);
    const long allowed = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t most = allowed > 0 ? static_cast<std::size_t>(allowed) : NAME_MAX;
    if (end - start > most) {
      return "its name " + resolved.substr(start, end - start) + " is " + std::to_string(end - start) +
             " bytes, longer than the " + std::to_string(most) + " that this system allows for a name";
    }
    start = end + 1;
  }
  return "";
}

bool readRegularFile(const std::string& path, std::size_t limit, std::string& text) {
  text.clear();
  // Without waiting: a FIFO opens at once, and is then refused.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return false;
  struct stat info {};
  bool read = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit;
  char chunk[65536];
  while (read) {
    const ssize_t got = ::read(file, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 || text.size() + static_cast<std::size_t>(got) > limit) read = false;
    if (read) text.append(chunk, static_cast<std::size_t>(got));
  }
  close(file);
  if (!read) text.clear();
  return read;
}

}  // namespace sim
