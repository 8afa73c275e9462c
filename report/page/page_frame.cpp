#include "page_frame.h"

#include <utility>

#include "report/page/escaping.h"
#include "report/page/page_assets.h"
#include "rules/platform_style.h"

namespace histogram {

namespace {

void writeLiteral(const PieceWriter& write, const char* text) { write(text, std::char_traits<char>::length(text)); }
void writeText(const PieceWriter& write, const std::string& text) { write(text.data(), text.size()); }
void writeAsset(const PieceWriter& write, const PageAsset& asset) { write(asset.bytes, asset.size); }

}  // namespace

PageFrame pageFrame(const std::string& title, std::string withoutScript) {
  PageFrame frame;
  frame.head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ";
  frame.head += kPageScriptHash;
  frame.head +=
      "; style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  frame.head += htmlText(title);
  frame.head += "</title>\n<style>\n";
  frame.withoutScript = std::move(withoutScript);
  return frame;
}

void writePage(const PageFrame& frame, const PageSource& writeData, const PieceWriter& write) {
  writeText(write, frame.head);
  writeAsset(write, kChartLibraryStyle);
  writeLiteral(write, "\n");
  writeAsset(write, kPageStyle);
  writeLiteral(write, "</style>\n</head>\n<body>\n<main id=\"page\">");
  writeText(write, frame.withoutScript);
  writeLiteral(write, "</main>\n<script type=\"application/json\" id=\"report-data\">");
  writeData(write);
  writeLiteral(write, "</script>\n<script>");
  writeAsset(write, kPageScriptElement);
  writeLiteral(write, "</script>\n</body>\n</html>\n");
}

std::string joinedPage(const PageSource& page) {
  std::string text;
  page([&](const char* bytes, std::size_t size) { text.append(bytes, size); });
  return text;
}

std::string pageText(const std::string& title, const std::string& dataJson, const std::string& withoutScript) {
  const PageFrame frame = pageFrame(title, withoutScript);
  return joinedPage([&](const PieceWriter& write) {
    writePage(
        frame, [&](const PieceWriter& data) { writeText(data, dataJson); }, write);
  });
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(rules::kNativeStyle == rules::PlatformStyle::Windows ? "/\\" : "/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace histogram
