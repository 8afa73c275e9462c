/*
 * Asks the system for an error's words and adds its number, or gives the number alone when there
 * are no words.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "error_words.h"

namespace histogram::platform {

std::string errorWords(unsigned long code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  // Cuts the message's own ending so the number can follow: "Access is denied.\r\n" for 5 becomes
  // "Access is denied (error 5)".
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  const std::string number = "error " + std::to_string(code);
  return length == 0 ? number : std::string(text, length) + " (" + number + ")";
}

}  // namespace histogram::platform
