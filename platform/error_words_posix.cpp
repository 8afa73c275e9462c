/*
 * Turns an errno value into words through a C locale made for the one call, so the host's own
 * locale plays no part.
 */
#include <locale.h>
#include <string.h>

#include <string>

#include "error_words.h"

namespace histogram::platform {

std::string errorWords(unsigned long code) {
  const int error = static_cast<int>(code);
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c == static_cast<locale_t>(0)) return "error " + std::to_string(error);
  const char* const words = strerror_l(error, c);
  // Copied before the locale is freed, as the words may not outlive it.
  try {
    std::string text = words != nullptr ? std::string(words) : "error " + std::to_string(error);
    freelocale(c);
    return text;
  } catch (...) {
    freelocale(c);
    throw;
  }
}

}  // namespace histogram::platform
