#include "rules/page_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The frame as both programs' pages have it, each part where it stands and the title escaped;
// the parts that are HTML already are taken as they are.
TEST(PageFrame, PutsEachPartInItsPlace) {
  rules::PageParts parts;
  parts.scriptSource = "'sha256-AAAA'";
  parts.title = "d1 <of> \"rack\" & 'x'";
  parts.bodyAttributes = " data-kind=\"lab\"";
  parts.chartLibraryStyle = ".u{a:b}";
  parts.pageStyle = "p{c:d}\n";
  parts.withoutScript = "<p>No script.</p>";
  parts.dataJson = "{\"a\": 1}";
  parts.scripts = {"<script>go()</script>\n"};
  EXPECT_EQ(rules::pageText(parts),
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-AAAA'; "
            "style-src 'unsafe-inline'; img-src data:\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>d1 &lt;of&gt; &quot;rack&quot; &amp; &#39;x&#39;</title>\n<style>\n.u{a:b}\np{c:d}\n</style>\n"
            "</head>\n<body data-kind=\"lab\">\n<main id=\"page\"><p>No script.</p></main>\n"
            "<script type=\"application/json\" id=\"report-data\">{\"a\": 1}</script>\n<script>go()</script>\n"
            "</body>\n</html>\n");
}

// The figures handed piece by piece make the same page as the same figures whole.
TEST(PageFrame, FiguresHandedInPiecesMakeTheSamePage) {
  rules::PageParts parts;
  parts.scriptSource = "'unsafe-inline'";
  parts.title = "t";
  parts.pageStyle = "p{}";
  parts.dataJson = "{\"a\": [1, 2]}";
  parts.scripts = {"<script>", "go()", "</script>\n"};
  const std::string whole = rules::pageText(parts);
  parts.dataJson = {};
  parts.writeData = [](const rules::PieceWriter& write) {
    for (const char* piece : {"{\"a\": [", "1, ", "2]}"}) write(piece, std::char_traits<char>::length(piece));
  };
  std::string joined;
  rules::writePage(parts, [&](const char* bytes, std::size_t size) { joined.append(bytes, size); });
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(rules::pageText(parts), whole);
}

}  // namespace
