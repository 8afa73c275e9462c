#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <system_error>

#include "sim/os/same_file.h"

namespace sim {

namespace {

// The names of `path`, in order; empty ones (of "//") left out.
void appendNames(const std::string& path, std::deque<std::string>& names, bool atFront) {
  std::deque<std::string> found;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) found.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (atFront) {
    names.insert(names.begin(), found.begin(), found.end());
  } else {
    names.insert(names.end(), found.begin(), found.end());
  }
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Linux's own bound on the links one lookup follows.
constexpr int kMostLinks = 40;

}  // namespace

std::string resolvedPath(const std::string& path) {
  std::deque<std::string> names;
  if (path.empty() || path[0] != '/') {
    std::error_code ignored;
    appendNames(std::filesystem::current_path(ignored).string(), names, false);
  }
  appendNames(path, names, false);
  std::string resolved = "/";
  bool missing = false;  // past a name that does not exist: the rest is names alone
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      resolved = parentOf(resolved);
      continue;
    }
    const std::string candidate = (resolved == "/" ? "" : resolved) + "/" + name;
    struct stat info {};
    if (!missing && lstat(candidate.c_str(), &info) != 0) {
      missing = true;
    } else if (!missing && S_ISLNK(info.st_mode) && links < kMostLinks) {
      // A link, whether its target exists or not, stands for that target.
      std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
      const ssize_t length = readlink(candidate.c_str(), &target[0], target.size());
      if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
        ++links;
        target.resize(static_cast<std::size_t>(length));
        appendNames(target, names, true);
        if (target[0] == '/') resolved = "/";
        continue;
      }
    }
    resolved = candidate;
  }
  return resolved;
}

std::string fileKey(const std::string& path) {
  const std::string resolved = resolvedPath(path);
  struct stat info {};
  if (stat(resolved.c_str(), &info) == 0) {
    return "file " + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
  }
  // A name yet to be made, with every link on its way, its own last one too, followed.
  return "name " + resolved;
}

}  // namespace sim
