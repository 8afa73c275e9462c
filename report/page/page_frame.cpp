/*
 * Joins a page's own texts with the embedded style, library and script, and leaves the writing to
 * rules::writePage(). pageText() uses the same path through joinedPage(), so a joined page and one
 * written in pieces hold the same bytes.
 */
#include "page_frame.h"

#include <utility>

#include "report/page/page_assets.h"

namespace histogram {

namespace {

std::string_view assetText(const PageAsset& asset) { return std::string_view(asset.bytes, asset.size); }

}  // namespace

PageFrame pageFrame(const std::string& title, std::string withoutScript) { return {title, std::move(withoutScript)}; }

// The frame of rules/page_frame, its one script allowed by its hash, the assets written straight
// from their embedded bytes.
void writePage(const PageFrame& frame, const PageSource& writeData, const PieceWriter& write) {
  rules::PageParts parts;
  parts.scriptSource = kPageScriptHash;
  parts.title = frame.title;
  parts.chartLibraryStyle = assetText(kChartLibraryStyle);
  parts.pageStyle = assetText(kPageStyle);
  parts.withoutScript = frame.withoutScript;
  parts.writeData = writeData;
  // The policy's hash covers the exact text between the tags, so even a blank added around the
  // asset would stop the script from running.
  parts.scripts = {"<script>", assetText(kPageScriptElement), "</script>\n"};
  rules::writePage(parts, write);
}

std::string joinedPage(const PageSource& page) {
  std::string text;
  page([&](const char* bytes, std::size_t size) { text.append(bytes, size); });
  return text;
}

std::string pageText(const std::string& title, const std::string& dataJson, const std::string& withoutScript) {
  const PageFrame frame = pageFrame(title, withoutScript);
  // Both lambdas refer to locals and arguments, which works because joinedPage() runs them before
  // it returns.
  return joinedPage([&](const PieceWriter& write) {
    writePage(
        frame, [&](const PieceWriter& data) { data(dataJson.data(), dataJson.size()); }, write);
  });
}

}  // namespace histogram
