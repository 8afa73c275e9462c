// The one JSON writer: what each place's strings look like, and that a byte that is not UTF-8 is
// written alike wherever it stands.
#include "rules/json.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/percent_encoding.h"
#include "rules/utf8.h"

namespace {

using rules::JsonPlace;

// Every text whose bytes are not all UTF-8 gives one U+FFFD a byte that starts no character, in
// a file and in a script alike, and the result is valid UTF-8.
TEST(JsonString, ABytesThatIsNotUtf8IsUFFFDInEveryPlace) {
  struct Case {
    const char* name;
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"a lone Latin-1 letter", "caf\xE9", "\"caf\\ufffd\""},
      {"an overlong slash", "a\xC0\xAF", "\"a\\ufffd\\ufffd\""},
      {"a surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"a cut sequence at the end", "h\xE2\x82", "\"h\\ufffd\\ufffd\""},
      {"a stray continuation byte before a letter", "\x80\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
      {"the largest code point kept", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      {"the first three-byte character kept", "\xE0\xA0\x80", "\"\xE0\xA0\x80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const JsonPlace place : {JsonPlace::File, JsonPlace::Script}) {
      const std::string json = rules::jsonString(c.text, place);
      EXPECT_EQ(json, c.json);
      EXPECT_TRUE(rules::isValidUtf8(json));
    }
    EXPECT_EQ(rules::jsonForScript(std::string("[\"") + c.text + "\"]"), std::string("[") + c.json + "]");
  }
}

// What only a script element needs escaped stays as it is in a file of its own.
TEST(JsonString, AFileKeepsWhatOnlyAScriptMustEscape) {
  struct Case {
    std::string text;
    const char* inFile;
    const char* inScript;
  };
  const Case cases[] = {
      {"</script>&'", "\"</script>&'\"", "\"\\u003c/script\\u003e\\u0026\\u0027\""},
      {"a\xE2\x80\xA8"
       "b",
       "\"a\xE2\x80\xA8"
       "b\"",
       "\"a\\u2028b\""},
      {"\n\t\r\x01\x7F", "\"\\n\\t\\r\\u0001\\u007f\"", "\"\\u000a\\u0009\\u000d\\u0001\\u007f\""},
      {"\"\\", "\"\\\"\\\\\"", "\"\\\"\\\\\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inFile);
    EXPECT_EQ(rules::jsonString(c.text, JsonPlace::File), c.inFile);
    EXPECT_EQ(rules::jsonString(c.text, JsonPlace::Script), c.inScript);
  }
}

// A link's address is the name's own bytes: a browser then asks for the file that is there.
TEST(PercentEncoded, EncodesTheNamesRealBytes) {
  struct Case {
    std::string name;
    const char* encoded;
  };
  const Case cases[] = {
      {"h.report.html", "h.report.html"},
      {"n\xFF.report.html", "n%FF.report.html"},
      {"d\xC3\xA9j\xC3\xA0.html", "d%C3%A9j%C3%A0.html"},  // as encodeURIComponent gives it
      {"a b#c?d%e&f/g\\h", "a%20b%23c%3Fd%25e%26f%2Fg%5Ch"},
      {"-_.!~*'()", "-_.!~*'()"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(rules::percentEncoded(c.name), c.encoded);
  }
}

// A link to a file beside the page is its name alone, by the separators of the path's system.
TEST(PercentEncoded, LinksAFileBesideThePageByItsNameAlone) {
  struct Case {
    std::string path;
    rules::PlatformStyle style;
    const char* link;
  };
  const Case cases[] = {
      {"/runs/h-sweep10pct.report.html", rules::PlatformStyle::Posix, "h-sweep10pct.report.html"},
      {"h.report.html", rules::PlatformStyle::Posix, "h.report.html"},
      {"/a\\b/c\\d.html", rules::PlatformStyle::Posix, "c%5Cd.html"},
      {"C:\\runs\\h.report.html", rules::PlatformStyle::Windows, "h.report.html"},
      {"C:\\runs/sub/h.report.html", rules::PlatformStyle::Windows, "h.report.html"},
      {"C:h.report.html", rules::PlatformStyle::Windows, "h.report.html"},
      {"/r/q\"<&%41 \xC3\xA9'(x).html", rules::PlatformStyle::Posix, "q%22%3C%26%2541%20%C3%A9'(x).html"},
      {"/r/n\xFF.html", rules::PlatformStyle::Posix, "n%FF.html"},
      {"/runs/", rules::PlatformStyle::Posix, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rules::linkToFileBeside(c.path, c.style), c.link);
  }
}

}  // namespace
