/*
 * Makes a path absolute, then asks its folder's file system for the longest name.
 */
#include <limits.h>
#include <unistd.h>

#include <vector>

#include "name_limits.h"

namespace histogram::platform {

NameLimits nameLimitsFor(const std::string& path) {
  NameLimits limits{path, PATH_MAX - 1, NAME_MAX};
  if (path.empty() || path[0] != '/') {
    std::vector<char> folder(PATH_MAX);
    if (getcwd(folder.data(), folder.size()) != nullptr) limits.fullPath = std::string(folder.data()) + "/" + path;
  }
  const std::size_t slash = limits.fullPath.rfind('/');
  // "/a/b" gives "/a"; "/a", its slash at 0, gives "/" rather than an empty name.
  const std::string folder = slash == 0 || slash == std::string::npos ? "/" : limits.fullPath.substr(0, slash);
  const long most = pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 for a missing folder or no limit; NAME_MAX then stays.
  if (most > 0) limits.mostNameBytes = static_cast<std::size_t>(most);
  return limits;
}

}  // namespace histogram::platform
