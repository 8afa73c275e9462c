// Building the report's texts.
//
// Every number is written by std::to_chars, whose text is the C locale's by definition, whatever
// locale the host process has set: a host that calls setlocale(LC_ALL, "") on a machine whose
// decimal sign is a comma would otherwise get "0,284" in the JSON and in the gnuplot scripts, which
// their readers refuse. A number is never appended as it stands: it is named in one of the forms
// below, each of which writes byte for byte what its printf conversion writes in the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace histogram {

// "%.<precision>f" (a precision of 0 to 17), right-aligned in a field of `width` with spaces:
// "%<width>.<precision>f".
struct Fixed {
  double value;
  int precision;
  std::size_t width = 0;
};

// "%.<precision>g" (1 to 17): "%g" with the default precision of 6, "%.17g" every double exactly.
struct General {
  double value;
  int precision = 6;
};

// An unsigned number right-aligned in a field of `width`: "%<width>llu", or with the fill '0',
// "%0<width>llu".
struct Padded {
  std::uint64_t value;
  std::size_t width;
  char fill = ' ';
};

// A whole number of thousandths with three decimals, "%llu.%03llu" of value / 1000 and
// value % 1000: milliseconds from whole microseconds, without a double on the way.
struct Thousandths {
  std::uint64_t value;
};

// "%0<digits>x": lower-case hexadecimal, with zeros before it up to `digits`.
struct Hex {
  std::uint64_t value;
  std::size_t digits;
};

namespace text_parts {

void append(std::string& text, std::string_view part);
void append(std::string& text, char character);
void append(std::string& text, const Fixed& number);
void append(std::string& text, const General& number);
void append(std::string& text, const Padded& number);
void append(std::string& text, const Hex& number);
void append(std::string& text, const Thousandths& number);
void appendSigned(std::string& text, long long value);
void appendUnsigned(std::string& text, unsigned long long value);

// An integer: "%d", "%u", "%llu" and their kin.
template <class Integer, std::enable_if_t<std::is_integral<Integer>::value && !std::is_same<Integer, bool>::value &&
                                              !std::is_same<Integer, char>::value,
                                          int> = 0>
void append(std::string& text, Integer value) {
  if (std::is_signed<Integer>::value) {
    appendSigned(text, static_cast<long long>(value));
  } else {
    appendUnsigned(text, static_cast<unsigned long long>(value));
  }
}

// A floating number must say its form.
void append(std::string& text, double value) = delete;
void append(std::string& text, float value) = delete;
void append(std::string& text, long double value) = delete;

}  // namespace text_parts

// Appends the parts in order: text (a string, a literal, a character) as it stands, an integer in
// decimal, a number in its form. When memory runs out, `text` is left as before the call.
template <class... Parts>
void appendText(std::string& text, const Parts&... parts) {
  const std::size_t start = text.size();
  try {
    (text_parts::append(text, parts), ...);
  } catch (...) {
    text.resize(start);
    throw;
  }
}

// The parts as a text of their own.
template <class... Parts>
std::string textOf(const Parts&... parts) {
  std::string text;
  appendText(text, parts...);
  return text;
}

}  // namespace histogram
