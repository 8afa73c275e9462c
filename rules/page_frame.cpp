/*
 * Builds the page in one fixed order through a PieceWriter: head, styles, body, data, scripts.
 * pageText runs the same writePage with a writer that appends to a string, so both outputs have
 * the same bytes.
 */
#include "page_frame.h"

#include "rules/html_text.h"

namespace rules {

namespace {

// Spares the writer empty pieces, such as parts left unset.
void writeView(const PieceWriter& write, std::string_view text) {
  if (!text.empty()) write(text.data(), text.size());
}

}  // namespace

std::string pageHead(std::string_view scriptSource, std::string_view title) {
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ";
  head += scriptSource;
  head +=
      "; style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  head += htmlText(title);
  head += "</title>\n<style>\n";
  // The style element is left open here; writePage closes it after the two style sheets.
  return head;
}

void writePage(const PageParts& parts, const PieceWriter& write) {
  writeView(write, pageHead(parts.scriptSource, parts.title));
  writeView(write, parts.chartLibraryStyle);
  writeView(write, "\n");
  writeView(write, parts.pageStyle);
  writeView(write, "</style>\n</head>\n<body");
  writeView(write, parts.bodyAttributes);
  writeView(write, ">\n<main id=\"page\">");
  writeView(write, parts.withoutScript);
  writeView(write, "</main>\n<script type=\"application/json\" id=\"report-data\">");
  // writeData wins when both it and dataJson are given.
  if (parts.writeData) {
    parts.writeData(write);
  } else {
    writeView(write, parts.dataJson);
  }
  writeView(write, "</script>\n");
  // The scripts follow the data element, so one that runs during parsing already finds it.
  for (const std::string_view script : parts.scripts) writeView(write, script);
  writeView(write, "</body>\n</html>\n");
}

std::string pageText(const PageParts& parts) {
  std::string text;
  // Only an estimate: 1024 stands for the frame and title, and what writeData hands over is not
  // counted, so the text may still grow.
  std::size_t size = parts.chartLibraryStyle.size() + parts.pageStyle.size() + parts.withoutScript.size() +
                     parts.dataJson.size() + 1024;
  for (const std::string_view script : parts.scripts) size += script.size();
  text.reserve(size);
  writePage(parts, [&](const char* bytes, std::size_t count) { text.append(bytes, count); });
  return text;
}

}  // namespace rules
