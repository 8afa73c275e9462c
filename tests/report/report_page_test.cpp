// The report page's escaping of outside text and its tables of figures, as literal text.
#include <gtest/gtest.h>

#include <string>

#include "report/report_page.h"

namespace {

TEST(ReportPageText, OutsideTextIsEscapedForWhereItStands) {
  struct Case {
    const char* name;
    std::string text;
    const char* inScript;  // jsonStringForScript
    const char* inHtml;    // htmlText
  };
  const Case cases[] = {
      {"plain", "/tmp/h.dat", "\"/tmp/h.dat\"", "/tmp/h.dat"},
      {"a script's end and a comment's start", "</script><!--]]>",
       "\"\\u003c/script\\u003e\\u003c!--]]\\u003e\"", "&lt;/script&gt;&lt;!--]]&gt;"},
      {"quotes, apostrophes, ampersands and backslashes", "\"a\" 'b' & c\\d",
       "\"\\\"a\\\" \\u0027b\\u0027 \\u0026 c\\\\d\"", "&quot;a&quot; &#39;b&#39; &amp; c\\d"},
      {"the line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", "\"a\\u2028b\\u2029c\"",
       "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c"},
      {"control characters", std::string("a\x01\t\n\x7f" "b"), "\"a\\u0001\\u0009\\u000a\\u007fb\"", "a    b"},
      {"bytes that are not UTF-8", "a\xff\xfe\xc0\xaf\xed\xa0\x80" "b",
       "\"a\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffdb\"",
       "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "b"},
      {"UTF-8 kept", "d\xc3\xa9j\xc3\xa0 \xf0\x9f\x92\xbe", "\"d\xc3\xa9j\xc3\xa0 \xf0\x9f\x92\xbe\"",
       "d\xc3\xa9j\xc3\xa0 \xf0\x9f\x92\xbe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(histogram::jsonStringForScript(c.text), c.inScript);
    EXPECT_EQ(histogram::htmlText(c.text), c.inHtml);
  }
}

TEST(ReportPageText, JsonTextIsMadeSafeInsideAScriptElement) {
  EXPECT_EQ(histogram::jsonForScript("{\"data_file\": \"/a/</script>&b\xe2\x80\xa8\xff\", \"n\": 1.500}\n"),
            "{\"data_file\": \"/a/\\u003c/script\\u003e\\u0026b\\u2028\\ufffd\", \"n\": 1.500}\n");
}

TEST(ReportPageText, AGnuplotTableBecomesBlocksOfRowsWithItsNumbersAsTheyStand) {
  struct Case {
    const char* name;
    const char* table;
    const char* json;
  };
  const Case cases[] = {
      {"no rows", "# No commands counted\n", "[]"},
      {"one block, a missing figure", "# Columns: start (s), count\n0 0.002188 13937 -\n1 1 0 -\n",
       "[\n{\"title\": \"Columns\", \"rows\": [[0,0.002188,13937,null],[1,1,0,null]]}]"},
      {"two blocks apart by blank lines",
       "# Read: time (ms), fraction\n0.000 1 3\n1.000 0 0\n\n\n# Write: time (ms)\n0.100 1 2\n",
       "[\n{\"title\": \"Read\", \"rows\": [[0.000,1,3],[1.000,0,0]]},\n{\"title\": \"Write\", \"rows\": [[0.100,1,2]]}]"},
      {"what is not a JSON number", "# x\nnan inf 1e5 -0.5 +1 .5 01\n",
       "[\n{\"title\": \"x\", \"rows\": [[null,null,1e5,-0.5,null,null,null]]}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(histogram::dataTableJson(c.table), c.json);
  }
}

}  // namespace
