// Outside text as a line shows it: every control character as \xNN, every other byte as it is.
#include "rules/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, EachControlCharacterIsItsHexAndEveryOtherByteStays) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"nothing", "", ""},
      {"plain", "/tmp/run 1.dat", "/tmp/run 1.dat"},
      {"the first and the last control character", std::string("a\0b\x1f", 4), "a\\x00b\\x1F"},
      {"line ends and a tab", "a\r\n[ERROR] b\tc", "a\\x0D\\x0A[ERROR] b\\x09c"},
      {"a space and a tilde stay, DEL is shown", "~ \x7f", "~ \\x7F"},
      {"bytes above 0x7F stay as they are", "d\xc3\xa9j\xc3\xa0 \xff\x80", "d\xc3\xa9j\xc3\xa0 \xff\x80"},
      {"a backslash stays one", "C:\\x0A\\", "C:\\x0A\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules::withControlsShown(c.text), c.shown);
  }
}

}  // namespace
