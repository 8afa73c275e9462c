/*
 * Appends text and numbers to the end of a caller's string, leaving what it already holds in
 * place. Each number is converted by std::to_chars into a stack buffer sized for its longest form,
 * so the process locale never changes the decimal point. to_chars writes no terminating null, so
 * only the range up to its returned end is copied, with padding put in front where the type has a
 * width.
 */
#include "text_format.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace histogram {

namespace text_parts {

namespace {

constexpr int kMostDigits = std::numeric_limits<double>::max_digits10;  // 17

// A fixed-form double at its longest: a sign, the 309 digits of the largest double's whole part,
// the point and the most digits after it.
constexpr std::size_t kFixedChars = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 1 + kMostDigits;

// Keeps a precision within least to 17: -1 with a least of 0 gives 0, and 40 gives 17. The fixed
// form's buffer size relies on that upper bound.
int clamped(int precision, int least) {
  return precision < least ? least : precision > kMostDigits ? kMostDigits : precision;
}

// The number's text right-aligned in its field.
void appendInField(std::string& text, const char* begin, const char* end, std::size_t width, char fill) {
  const auto size = static_cast<std::size_t>(end - begin);
  // The width is a minimum: longer text is appended whole. The test also keeps the unsigned
  // subtraction from wrapping to a huge fill.
  if (width > size) text.append(width - size, fill);
  text.append(begin, size);
}

}  // namespace

void append(std::string& text, std::string_view part) { text.append(part.data(), part.size()); }

void append(std::string& text, char character) { text.push_back(character); }

void append(std::string& text, const Fixed& number) {
  char buffer[kFixedChars];
  // The buffer holds every double in this form: the conversion cannot fail.
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, number.value,
                                                     std::chars_format::fixed, clamped(number.precision, 0));
  appendInField(text, buffer, written.ptr, number.width, ' ');
}

void append(std::string& text, const General& number) {
  char buffer[32];  // a sign, 17 digits, the point and "e-308"
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, number.value,
                                                     std::chars_format::general, clamped(number.precision, 1));
  text.append(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

void append(std::string& text, const Padded& number) {
  char buffer[24];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, number.value);
  appendInField(text, buffer, written.ptr, number.width, number.fill);
}

// Lowercase digits without a prefix, zero-filled on the left: 255 in 4 digits gives 00ff.
void append(std::string& text, const Hex& number) {
  char buffer[24];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, number.value, 16);
  appendInField(text, buffer, written.ptr, number.digits, '0');
}

// Integer arithmetic only, so no digit is rounded: 12045 splits into 12 and 45 and gives 12.045.
void append(std::string& text, const Thousandths& number) {
  char buffer[28];
  // The conversion may use 20 characters at most, which leaves room for the point and three
  // decimals.
  char* end = std::to_chars(buffer, buffer + 20, number.value / 1000).ptr;
  const std::uint64_t decimals = number.value % 1000;
  *end++ = '.';
  *end++ = static_cast<char>('0' + decimals / 100);
  *end++ = static_cast<char>('0' + decimals / 10 % 10);
  *end++ = static_cast<char>('0' + decimals % 10);
  text.append(buffer, static_cast<std::size_t>(end - buffer));
}

void appendSigned(std::string& text, long long value) {
  char buffer[24];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

void appendUnsigned(std::string& text, unsigned long long value) {
  char buffer[24];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

}  // namespace text_parts

}  // namespace histogram
