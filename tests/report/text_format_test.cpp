// The report's number forms: each writes byte for byte what its printf conversion writes in the C
// locale, for every kind of value (halves that round, the largest and the smallest doubles, zeros
// of both signs, the widest integers), and text as it stands around them.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "report/model/text_format.h"

namespace {

using histogram::appendText;
using histogram::Fixed;
using histogram::General;
using histogram::Hex;
using histogram::Padded;
using histogram::textOf;

// What snprintf writes for one of its conversions, however long.
template <class... Arguments>
std::string printed(const char* format, Arguments... arguments) {
  // A null buffer of size 0 makes snprintf write nothing and return the length it needs, so no
  // text is cut, however long it is.
  const int size = std::snprintf(nullptr, 0, format, arguments...);
  if (size < 0) return "(snprintf failed)";
  // One character more than the length, because snprintf ends its text with a null; the resize
  // below drops it, or the string would compare unequal to one without it.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, arguments...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// Values that test a conversion's rounding and range, then finite doubles of every exponent drawn
// from a fixed seed.
std::vector<double> doublesToWrite() {
  // 0.125, 0.375 and 2.5 are exact in binary, so they are true ties: 2.5 with no decimals gives
  // "2", and 0.375 with two gives "0.38". 0.0005 is not exact and rounds by its binary value.
  // 999999.5 takes %g from six digits to an exponent, "1e+06".
  std::vector<double> values = {0.0,
                                -0.0,
                                0.0005,
                                0.0015,
                                0.0025,
                                0.125,
                                0.375,
                                2.5,
                                -2.5,
                                1.0 / 3,
                                2.0 / 3,
                                0.1 + 0.2,
                                0.28381,
                                0.00001,
                                0.00001 / 3,
                                0.000099999995,
                                999999.5,
                                123456.789,
                                -1234.5678,
                                1e15 + 0.3,
                                9007199254740993.0,
                                1e16,
                                1e21,
                                1e22,
                                12345678901234567890.0,
                                DBL_MAX,
                                -DBL_MAX,
                                DBL_MIN,
                                std::numeric_limits<double>::denorm_min(),
                                2000.0,
                                2500.123};
  // The standard fixes this generator's sequence, so a failing value comes back in every run.
  std::mt19937_64 random(20270103);
  // Random bits spread the values over the exponents, where a uniform draw from a range would give
  // almost only large ones. Infinities and NaNs are dropped and drawn again, and the 2000 include
  // the values listed above.
  while (values.size() < 2000) {
    const std::uint64_t bits = random();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  // And times as the files hold them: whole microseconds in milliseconds.
  for (int i = 0; i < 500; ++i) values.push_back(static_cast<double>(random() % 4000000000u) / 1000.0);
  return values;
}

// The expected text comes from snprintf at run time. ASSERT stops at the first mismatch, so one
// wrong rule does not report thousands of values.
TEST(NumberForms, WriteWhatTheirPrintfConversionWritesInTheCLocale) {
  const std::vector<double> doubles = doublesToWrite();
  for (const double value : doubles) {
    // %a writes the double exactly, in hexadecimal, so a failure names the very value and not a
    // rounded one.
    SCOPED_TRACE(printed("%a", value));
    for (const int precision : {0, 1, 2, 3, 4, 6, 17}) {
      SCOPED_TRACE(precision);
      ASSERT_EQ(textOf(Fixed{value, precision}), printed("%.*f", precision, value));
      // The width is a minimum: short numbers get blanks on the left, and longer ones, up to the
      // 309 integer digits of DBL_MAX, stay whole.
      ASSERT_EQ(textOf(Fixed{value, precision, 20}), printed("%20.*f", precision, value));
    }
    for (const int precision : {1, 3, 6, 17}) {
      SCOPED_TRACE(precision);
      ASSERT_EQ(textOf(General{value, precision}), printed("%.*g", precision, value));
    }
    // Without a precision General has to match a plain %g, which means six significant digits.
    ASSERT_EQ(textOf(General{value}), printed("%g", value));
  }

  // The number of digits changes between neighbours here, as from 99999 to 100000, and ULLONG_MAX
  // has the most digits, 20.
  std::vector<unsigned long long> unsignedValues = {0,      1,       9,         10,         99999,      100000,
                                                    999999, 1000000, 999999999, 1000000000, ULLONG_MAX, ULLONG_MAX - 1};
  std::mt19937_64 random(5);
  // Shifting by 0 to 63 bits gives numbers of every length; unshifted ones would nearly all have
  // 19 or 20 digits.
  for (int i = 0; i < 500; ++i) unsignedValues.push_back(random() >> (random() % 64));
  for (const unsigned long long value : unsignedValues) {
    SCOPED_TRACE(value);
    ASSERT_EQ(textOf(value), printed("%llu", value));
    // The widths run from below to above the 20 digits of the largest value. They are int because
    // printf's * takes an int, while Padded takes a size_t.
    for (const int width : {1, 3, 6, 9, 20, 24}) {
      SCOPED_TRACE(width);
      ASSERT_EQ(textOf(Padded{value, static_cast<std::size_t>(width)}), printed("%*llu", width, value));
      ASSERT_EQ(textOf(Padded{value, static_cast<std::size_t>(width), '0'}), printed("%0*llu", width, value));
    }
    for (const int digits : {1, 2, 4, 8}) {
      SCOPED_TRACE(digits);
      ASSERT_EQ(textOf(Hex{value, static_cast<std::size_t>(digits)}), printed("%0*llx", digits, value));
    }
    // The remainder needs its leading zeros: 1005 is "1.005", not "1.5".
    ASSERT_EQ(textOf(histogram::Thousandths{value}), printed("%llu.%03llu", value / 1000, value % 1000));
    // The casts keep the low bits, so the same values also test the narrower and the signed types:
    // ULLONG_MAX becomes 4294967295 as unsigned and -1 as int.
    ASSERT_EQ(textOf(static_cast<unsigned>(value)), printed("%u", static_cast<unsigned>(value)));
    ASSERT_EQ(textOf(static_cast<long long>(value)), printed("%lld", static_cast<long long>(value)));
    ASSERT_EQ(textOf(static_cast<int>(value)), printed("%d", static_cast<int>(value)));
  }
  // The smallest values have no positive counterpart in their own type, so negating them before
  // writing the digits would overflow.
  ASSERT_EQ(textOf(LLONG_MIN), printed("%lld", LLONG_MIN));
  ASSERT_EQ(textOf(INT_MIN), printed("%d", INT_MIN));
}

TEST(NumberForms, WriteTheTextsTheFilesHold) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  // These texts are literal, so they hold without snprintf. 123456789012345678 ends in 680 because
  // doubles of that size lie 16 apart, and the 11 digits after it overrun their column of 9 uncut.
  const Case cases[] = {
      // A line of the data file, of each form.
      {textOf(Fixed{0.0, 3, 20}, "  ", Padded{420, 9}, "  ", Padded{220, 9}, '\n'),
       "               0.000        420        220\n"},
      {textOf(Fixed{2500.123, 3, 20}, "  ", Padded{1, 9}, "          .\n"),
       "            2500.123          1          .\n"},
      {textOf(Fixed{123456789012345678.0, 3, 20}, "  ", Padded{12345678901ull, 9}),
       "123456789012345680.000  12345678901"},
      {textOf("mean=", Fixed{16.678389, 2}, " std=", Fixed{104.813, 2}), "mean=16.68 std=104.81"},
      {textOf(General{16.678389351081528, 17}), "16.678389351081528"},
      {textOf(General{1.0 / 1202, 17}), "0.00083194675540765393"},
      {textOf(General{0.0015}, ':', General{4.0}), "0.0015:4"},
      {textOf(General{1e-5}, ' ', General{1e-4}, ' ', General{1234567.0}), "1e-05 0.0001 1.23457e+06"},
      {textOf(General{0.0025, 6}, ':', General{0.283, 6}), "0.0025:0.283"},
      {textOf(3, '.', Padded{45, 6, '0'}), "3.000045"},
      {textOf("\\u", Hex{0x1f, 4}), "\\u001f"},
      {textOf(Fixed{HUGE_VAL, 3}, ' ', Fixed{-HUGE_VAL, 3, 6}, ' ', General{HUGE_VAL}, ' ', Fixed{NAN, 2}),
       "inf   -inf inf nan"},
      // Text as it stands: a "%" is no conversion.
      {textOf("1%% (p99) ", std::string("100%"), ' ', 'x'), "1%% (p99) 100% x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(NumberForms, AppendAfterWhatTheTextHolds) {
  std::string text = "set xrange [0:";
  appendText(text, Fixed{12.5, 6}, "]\n");
  EXPECT_EQ(text, "set xrange [0:12.500000]\n");
  // With no parts to append, the text stays as it is.
  appendText(text);
  EXPECT_EQ(text, "set xrange [0:12.500000]\n");
}

}  // namespace
