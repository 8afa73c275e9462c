#include "rules/windows_names.h"

#include <algorithm>
#include <cctype>

namespace rules {

std::string windowsResolvedPath(const std::string& path) {
  std::string resolved;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
    std::string part = path.substr(start, end - start);
    // "." and ".." name folders; any other name loses its trailing blanks and dots.
    if (part.find_first_not_of('.') != std::string::npos) {
      const std::size_t kept = part.find_last_not_of(". ");
      part.erase(kept == std::string::npos ? 0 : kept + 1);
    }
    resolved += part;
    if (end == path.size()) break;
    resolved += path[end];
    start = end + 1;
  }
  return resolved;
}

bool namesAWindowsDevice(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  std::string name = path.substr(separator == std::string::npos ? 0 : separator + 1);
  // A drive letter's "C:" before a name of that drive's current folder ("C:NUL").
  if (separator == std::string::npos && name.size() >= 2 && name[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(name[0])) != 0) {
    name.erase(0, 2);
  }
  // A device answers to its name with any extension, or a ":" and anything after it, and Windows
  // drops the blanks before either.
  name.erase(std::min(name.find_first_of(".:"), name.size()));
  const std::size_t kept = name.find_last_not_of(' ');
  name.erase(kept == std::string::npos ? 0 : kept + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
  // The console's input and output, which CreateFile opens for these names.
  if (name == "CONIN$" || name == "CONOUT$") return true;
  if (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0) return false;
  const std::string digit = name.substr(3);
  // 1 to 9, and the superscript 1, 2 and 3 in the ANSI code page or in UTF-8. COM0 and LPT0 are
  // ordinary names: Windows opens files of those names.
  if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
  for (const char* superscript : {"\xB9", "\xB2", "\xB3", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
    if (digit == superscript) return true;
  }
  return false;
}

}  // namespace rules
