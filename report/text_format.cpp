#include "text_format.h"

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace histogram {

namespace {

// Where a call's text goes: appended to a string.
class StringSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  void append(const char* bytes, std::size_t count) { text_.append(bytes, count); }
  void fill(char c, std::size_t count) { text_.append(count, c); }

 private:
  std::string& text_;
};

// Where a call's text goes: gathered, so that a line of the data file reaches the stream in one
// write (a longer text in several).
class FileSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() { flush(); }

  void append(const char* bytes, std::size_t count) {
    if (count > sizeof buffer_ - used_) {
      flush();
      if (count > sizeof buffer_) {
        std::fwrite(bytes, 1, count, file_);
        return;
      }
    }
    std::memcpy(buffer_ + used_, bytes, count);
    used_ += count;
  }
  void fill(char c, std::size_t count) {
    while (count > 0) {
      if (used_ == sizeof buffer_) flush();
      const std::size_t part = count < sizeof buffer_ - used_ ? count : sizeof buffer_ - used_;
      std::memset(buffer_ + used_, c, part);
      used_ += part;
      count -= part;
    }
  }
  void flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, file_);
    used_ = 0;
  }

 private:
  std::FILE* file_;
  char buffer_[256];
  std::size_t used_ = 0;
};

enum class Length { None, Hh, H, L, Ll, J, Z, T, LongDouble };

// One conversion of the format, as printf reads it.
struct Conversion {
  char verbatim[32] = {};  // as the format has it
  char floating[32] = {};  // without the width and the flags '-' and '0', which a floating one gets here
  bool leftAlign = false;
  bool zeroPad = false;
  bool otherFlags = false;  // '+', ' ' or '#'
  bool hasPrecision = false;
  std::size_t width = 0;
  Length length = Length::None;
  char letter = '\0';
};

// Reads the conversion at `start` (its '%'); the character after it, or nullptr for one this
// formatter does not take.
const char* parseConversion(const char* start, Conversion& c) {
  const char* p = start + 1;
  std::size_t size = 0;
  bool fits = true;
  c.floating[size++] = '%';
  const auto keep = [&](char ch) {
    fits = fits && size + 2 < sizeof c.floating;  // the letter and the null must still fit
    if (fits) c.floating[size++] = ch;
  };
  for (; *p != '\0' && std::strchr("-+ #0", *p) != nullptr; ++p) {
    if (*p == '-') {
      c.leftAlign = true;
    } else if (*p == '0') {
      c.zeroPad = true;
    } else {
      c.otherFlags = true;
      keep(*p);
    }
  }
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (c.width > 100000) return nullptr;
    c.width = c.width * 10 + static_cast<std::size_t>(*p - '0');
  }
  if (*p == '.') {
    c.hasPrecision = true;
    keep(*p++);
    for (; *p >= '0' && *p <= '9'; ++p) keep(*p);
  }
  if (p[0] == 'h' && p[1] == 'h') {
    c.length = Length::Hh;
    p += 2;
  } else if (p[0] == 'l' && p[1] == 'l') {
    c.length = Length::Ll;
    p += 2;
  } else if (*p != '\0' && std::strchr("hljztL", *p) != nullptr) {
    const char* const letters = "hljztL";
    const Length lengths[] = {Length::H, Length::L, Length::J, Length::Z, Length::T, Length::LongDouble};
    c.length = lengths[std::strchr(letters, *p) - letters];
    if (*p == 'L') keep('L');
    ++p;
  }
  if (*p == '\0') return nullptr;
  c.letter = *p++;
  const std::size_t whole = static_cast<std::size_t>(p - start);
  if (whole >= sizeof c.verbatim || !fits) return nullptr;
  std::memcpy(c.verbatim, start, whole);
  c.floating[size] = c.letter;
  return p;
}

// The locale's decimal point where it is not ".": asked once per call, and only by a call that
// formats a floating number.
class LocalePoint {
 public:
  // Nothing when the locale's point is ".".
  const char* text(std::size_t& size) {
    if (!asked_) {
      asked_ = true;
      const char* point = std::localeconv()->decimal_point;
      if (point != nullptr && point[0] != '\0' && std::strcmp(point, ".") != 0) {
        point_ = point;
        size_ = std::strlen(point);
      }
    }
    size = size_;
    return point_;
  }

 private:
  bool asked_ = false;
  const char* point_ = nullptr;
  std::size_t size_ = 0;
};

// The locale's point in one number's text made '.'; its new size.
std::size_t withCPoint(char* text, std::size_t size, LocalePoint& locale) {
  std::size_t pointSize = 0;
  const char* point = locale.text(pointSize);
  if (point == nullptr || pointSize > size) return size;
  for (std::size_t at = 0; at + pointSize <= size; ++at) {
    if (std::memcmp(text + at, point, pointSize) != 0) continue;
    text[at] = '.';
    std::memmove(text + at + 1, text + at + pointSize, size - at - pointSize);
    return size - pointSize + 1;
  }
  return size;
}

// A conversion that no locale changes, by printf itself.
template <class Sink, class Value>
void appendPrinted(Sink& sink, const char* spec, Value value) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, spec, value);
  if (length < 0) return;
  const auto size = static_cast<std::size_t>(length);
  if (size < sizeof buffer) {
    sink.append(buffer, size);
    return;
  }
  std::string whole(size + 1, '\0');  // a field wider than any number here
  std::snprintf(&whole[0], whole.size(), spec, value);
  sink.append(whole.data(), size);
}

// A number's text in its field, filled as printf fills it: spaces before it, spaces after it
// with '-', zeros after its sign (and a hexadecimal number's 0x) with '0'.
template <class Sink>
void appendInField(Sink& sink, const Conversion& c, const char* text, std::size_t size, bool zerosAllowed) {
  const std::size_t fill = c.width > size ? c.width - size : 0;
  if (fill == 0) {
    sink.append(text, size);
  } else if (c.leftAlign) {
    sink.append(text, size);
    sink.fill(' ', fill);
  } else if (c.zeroPad && zerosAllowed) {
    std::size_t prefix = text[0] == '-' || text[0] == '+' || text[0] == ' ' ? 1 : 0;
    if ((c.letter == 'a' || c.letter == 'A') && size >= prefix + 2 && text[prefix] == '0') prefix += 2;
    sink.append(text, prefix);
    sink.fill('0', fill);
    sink.append(text + prefix, size - prefix);
  } else {
    sink.fill(' ', fill);
    sink.append(text, size);
  }
}

// A decimal integer with no precision and no flag but '-' and '0', written here: the data file
// has two on each of its lines, and printf costs several times as much.
template <class Sink>
void appendDecimal(Sink& sink, const Conversion& c, bool negative, std::uintmax_t magnitude) {
  char digits[48];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--at] = '-';
  appendInField(sink, c, digits + at, sizeof digits - at, true);
}

// Whether appendDecimal writes this conversion as printf would.
bool isPlainDecimal(const Conversion& c) {
  return !c.otherFlags && !c.hasPrecision && c.length != Length::Hh && c.length != Length::H;
}

template <class Sink, class Value>
void appendSigned(Sink& sink, const Conversion& c, Value value) {
  if (!isPlainDecimal(c)) {
    appendPrinted(sink, c.verbatim, value);
    return;
  }
  const bool negative = value < 0;
  // The magnitude without negating the value, which overflows for the most negative one.
  const std::uintmax_t magnitude =
      negative ? std::uintmax_t{0} - static_cast<std::uintmax_t>(value) : static_cast<std::uintmax_t>(value);
  appendDecimal(sink, c, negative, magnitude);
}

template <class Sink, class Value>
void appendUnsigned(Sink& sink, const Conversion& c, Value value) {
  if (c.letter == 'u' && isPlainDecimal(c)) {
    appendDecimal(sink, c, false, static_cast<std::uintmax_t>(value));
  } else {
    appendPrinted(sink, c.verbatim, value);
  }
}

// A floating conversion: printf's digits, the point made '.', then the width filled here (so that
// a point of several bytes leaves the field as wide as in the C locale).
template <class Sink, class Value>
void appendFloating(Sink& sink, const Conversion& c, Value value, LocalePoint& locale) {
  char buffer[64];
  std::string whole;
  char* text = buffer;
  const int length = std::snprintf(buffer, sizeof buffer, c.floating, value);
  if (length < 0) return;
  std::size_t size = static_cast<std::size_t>(length);
  if (size >= sizeof buffer) {  // a huge number in fixed form
    whole.assign(size + 1, '\0');
    std::snprintf(&whole[0], whole.size(), c.floating, value);
    text = &whole[0];
  }
  size = withCPoint(text, size, locale);
  // printf fills an infinity or a NaN with spaces even with '0'.
  appendInField(sink, c, text, size, std::isfinite(value));
}

// Walks the format: literal text as it stands, each conversion formatted on its own with its
// argument; from a conversion it does not take on, the rest as it stands.
template <class Sink>
void formatInto(Sink& sink, const char* format, std::va_list arguments) {
  using SignedSize = std::make_signed<std::size_t>::type;
  using UnsignedDifference = std::make_unsigned<std::ptrdiff_t>::type;
  LocalePoint locale;
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      const char* end = std::strchr(p, '%');
      if (end == nullptr) end = p + std::strlen(p);
      sink.append(p, static_cast<std::size_t>(end - p));
      p = end;
      continue;
    }
    Conversion c;
    const char* next = parseConversion(p, c);
    bool taken = next != nullptr;
    if (taken) {
      switch (c.letter) {
        case '%':
          taken = next == p + 2;
          if (taken) sink.append("%", 1);
          break;
        case 'd':
        case 'i':
          switch (c.length) {
            case Length::None:
            case Length::Hh:
            case Length::H:
              appendSigned(sink, c, va_arg(arguments, int));
              break;
            case Length::L:
              appendSigned(sink, c, va_arg(arguments, long));
              break;
            case Length::Ll:
              appendSigned(sink, c, va_arg(arguments, long long));
              break;
            case Length::J:
              appendSigned(sink, c, va_arg(arguments, std::intmax_t));
              break;
            case Length::Z:
              appendSigned(sink, c, va_arg(arguments, SignedSize));
              break;
            case Length::T:
              appendSigned(sink, c, va_arg(arguments, std::ptrdiff_t));
              break;
            default:
              taken = false;
          }
          break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
          switch (c.length) {
            case Length::None:
            case Length::Hh:
            case Length::H:
              appendUnsigned(sink, c, va_arg(arguments, unsigned));
              break;
            case Length::L:
              appendUnsigned(sink, c, va_arg(arguments, unsigned long));
              break;
            case Length::Ll:
              appendUnsigned(sink, c, va_arg(arguments, unsigned long long));
              break;
            case Length::J:
              appendUnsigned(sink, c, va_arg(arguments, std::uintmax_t));
              break;
            case Length::Z:
              appendUnsigned(sink, c, va_arg(arguments, std::size_t));
              break;
            case Length::T:
              appendUnsigned(sink, c, va_arg(arguments, UnsignedDifference));
              break;
            default:
              taken = false;
          }
          break;
        case 'c':
          taken = c.length == Length::None;
          if (taken) appendPrinted(sink, c.verbatim, va_arg(arguments, int));
          break;
        case 's':
          taken = c.length == Length::None;
          if (taken) {
            const char* text = va_arg(arguments, const char*);
            if (next == p + 2) {
              sink.append(text, std::strlen(text));  // a path of any length, as it stands
            } else {
              appendPrinted(sink, c.verbatim, text);
            }
          }
          break;
        case 'p':
          taken = c.length == Length::None;
          if (taken) appendPrinted(sink, c.verbatim, va_arg(arguments, void*));
          break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
          if (c.length == Length::LongDouble) {
            appendFloating(sink, c, va_arg(arguments, long double), locale);
          } else {
            taken = c.length == Length::None || c.length == Length::L;
            if (taken) appendFloating(sink, c, va_arg(arguments, double), locale);
          }
          break;
        default:
          taken = false;
      }
    }
    if (!taken) {
      sink.append(p, std::strlen(p));
      return;
    }
    p = next;
  }
}

}  // namespace

void appendFormatted(std::string& text, const char* format, ...) {
  const std::size_t start = text.size();
  StringSink sink(text);
  std::va_list arguments;
  va_start(arguments, format);
  try {
    formatInto(sink, format, arguments);
  } catch (...) {
    va_end(arguments);
    text.resize(start);  // as before the call
    throw;
  }
  va_end(arguments);
}

void printFormatted(std::FILE* file, const char* format, ...) {
  FileSink sink(file);
  std::va_list arguments;
  va_start(arguments, format);
  try {
    formatInto(sink, format, arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

}  // namespace histogram
