#include "sim/os/same_file.h"

#include <algorithm>
#include <cctype>

namespace sim {

std::string asWindowsOpensIt(const std::string& path) {
  std::string resolved;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
    std::string name = path.substr(start, end - start);
    if (name.find_first_not_of('.') != std::string::npos) name.erase(name.find_last_not_of(". ") + 1);
    resolved += name;
    if (end == path.size()) return resolved;
    resolved += path[end];
    start = end + 1;
  }
}

bool samePath(const std::string& a, const std::string& b) { return fileKey(a) == fileKey(b); }

bool isWindowsDeviceName(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  std::string name = asWindowsOpensIt(path.substr(separator == std::string::npos ? 0 : separator + 1));
  name = name.substr(0, name.find('.'));
  name.erase(name.find_last_not_of(' ') + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
  // The console's input and output, which CreateFile opens for these names.
  if (name == "CONIN$" || name == "CONOUT$") return true;
  if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0)) return false;
  const std::string number = name.substr(3);
  // 1 to 9 (COM0 and LPT0 are files), or a superscript 1, 2 or 3 in the ANSI code page
  // (Windows-1252) or in UTF-8.
  if (number.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(number[0]);
    return (c >= '1' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
  }
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace sim
