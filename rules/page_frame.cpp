#include "page_frame.h"

#include "rules/html_text.h"

namespace rules {

std::string pageText(const PageParts& parts) {
  std::string text;
  text.reserve(parts.chartLibraryStyle.size() + parts.pageStyle.size() + parts.withoutScript.size() +
               parts.dataJson.size() + parts.scripts.size() + 1024);
  text +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ";
  text += parts.scriptSource;
  text +=
      "; style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  text += htmlText(parts.title);
  text += "</title>\n<style>\n";
  text += parts.chartLibraryStyle;
  text += "\n";
  text += parts.pageStyle;
  text += "</style>\n</head>\n<body";
  text += parts.bodyAttributes;
  text += ">\n<main id=\"page\">";
  text += parts.withoutScript;
  text += "</main>\n<script type=\"application/json\" id=\"report-data\">";
  text += parts.dataJson;
  text += "</script>\n";
  text += parts.scripts;
  text += "</body>\n</html>\n";
  return text;
}

}  // namespace rules
