#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/os/system_error_text.h"

namespace sim {

std::string systemErrorText(unsigned long code, const std::string& subject) {
  char text[512];
  // Inserts left as they are, not read from arguments there are none of: filled below.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  const std::string number = "error " + std::to_string(code);
  return length == 0 ? number : withInsertsFilled(std::string(text, length), subject) + " (" + number + ")";
}

}  // namespace sim
