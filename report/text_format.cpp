#include "text_format.h"

#include <cstdarg>
#include <cstdio>

namespace histogram {

void appendFormatted(std::string& text, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (length <= 0) return;
  const std::size_t start = text.size();
  const std::size_t size = static_cast<std::size_t>(length);
  text.resize(start + size + 1);  // may throw: no argument list is open here
  va_start(arguments, format);
  std::vsnprintf(&text[start], size + 1, format, arguments);
  va_end(arguments);
  text.resize(start + size);  // drops the terminating null
}

}  // namespace histogram
