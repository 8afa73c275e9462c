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
      {"a script's end and a comment's start", "</script><!--]]>", "\"\\u003c/script\\u003e\\u003c!--]]\\u003e\"",
       "&lt;/script&gt;&lt;!--]]&gt;"},
      {"quotes, apostrophes, ampersands and backslashes", "\"a\" 'b' & c\\d",
       "\"\\\"a\\\" \\u0027b\\u0027 \\u0026 c\\\\d\"", "&quot;a&quot; &#39;b&#39; &amp; c\\d"},
      {"the line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c",
       "\"a\\u2028b\\u2029c\"",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c"},
      {"control characters",
       std::string("a\x01\t\n\x7f"
                   "b"),
       "\"a\\u0001\\u0009\\u000a\\u007fb\"", "a    b"},
      {"bytes that are not UTF-8",
       "a\xff\xfe\xc0\xaf\xed\xa0\x80"
       "b",
       "\"a\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffdb\"",
       "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
       "b"},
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

// Each lane's p50, p99 and p99.9 by their index into the block's figures, in the order first met;
// the start, the length, the counts and the maxima as they stand; a missing figure null.
TEST(ReportPageText, TheTimelinesPercentilesAreIndicesIntoItsDistinctFigures) {
  struct Case {
    const char* name;
    const char* table;
    const char* json;
  };
  const Case cases[] = {
      {"no window", "# Command completion times over the test: windows\n", "[]"},
      {"two lanes",
       "# Windows: one row a second\n0 1 100 0.200704 0.638976 - 4.700213 0 - - - -\n"
       "1 0.030790 120 0.200704 0.647168 0.925696 0.950000 3 0.638976 0.638976 - 0.700001\n",
       "[\n{\"title\": \"Windows\", \"indexed\": [3,4,5,8,9,10], \"rows\": [[0,1,100,0,1,null,4.700213,0,null,null,null,"
       "null],[1,0.030790,120,0,2,3,0.950000,3,1,1,null,0.700001]], \"values\": [0.200704,0.638976,0.647168,0.925696]}]"},
      {"one lane (Combine Stats)", "# All\n0 1 5 0.100 0.200 0.200 0.300\n",
       "[\n{\"title\": \"All\", \"indexed\": [3,4,5], \"rows\": [[0,1,5,0,1,1,0.300]], \"values\": [0.100,0.200]}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(histogram::timelineTableJson(c.table), c.json);
  }
}

}  // namespace
