/*
 * Measures the whole path first, then each name between separators, and returns the first problem
 * found as text.
 */
#include "rules/name_length.h"

#include <algorithm>

namespace rules {

std::string nameLengthProblem(const std::string& fullPath, std::size_t mostPath, std::size_t mostName,
                              PlatformStyle style) {
  if (fullPath.size() > mostPath) {
    return "it is " + std::to_string(fullPath.size()) + " bytes long as a full path, longer than the " +
           std::to_string(mostPath) + " that the system allows for a path";
  }
  const char* const separators = style == PlatformStyle::Windows ? "\\/" : "/";
  // Both limits are inclusive. An empty name, as between the slashes of "a//b", has length 0 and
  // passes.
  for (std::size_t start = 0; start < fullPath.size();) {
    // After the last separator the search gives npos; min turns it into the path's end.
    const std::size_t end = std::min(fullPath.find_first_of(separators, start), fullPath.size());
    if (end - start > mostName) {
      return "its name " + fullPath.substr(start, end - start) + " is " + std::to_string(end - start) +
             " bytes, longer than the " + std::to_string(mostName) + " that the file system allows for a name";
    }
    start = end + 1;
  }
  return "";
}

}  // namespace rules
