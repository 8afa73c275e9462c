#include "page_frame.h"

#include "trelvane_report/page/json_text.h"
#include "trelvane_report/page/page_assets.h"

namespace trelvane_report {

namespace {

void appendAsset(std::string& text, const PageAsset& asset) { text.append(asset.bytes, asset.size); }

// The license text inside a comment of the script: a "*/" in it would end the comment.
void appendLicenseComment(std::string& text) {
  std::string license(kChartLibraryLicense.bytes, kChartLibraryLicense.size);
  for (std::size_t at = license.find("*/"); at != std::string::npos; at = license.find("*/", at)) {
    license.replace(at, 2, "* /");
  }
  text += "/*! uPlot, the chart library of this page (https://github.com/leeoniya/uPlot), under this license:\n";
  text += license;
  text += "\n*/\n";
}

}  // namespace

std::string pageText(const std::string& title, const std::string& kind, const std::string& dataJson) {
  std::string text;
  text.reserve(kChartLibraryScript.size + dataJson.size() + 32768);
  text +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
      "style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  text += htmlText(title);
  text += "</title>\n<style>\n";
  appendAsset(text, kChartLibraryStyle);
  text += "\n";
  appendAsset(text, kPageStyle);
  text += "</style>\n</head>\n<body data-kind=\"" + htmlText(kind) + "\">\n<main id=\"page\"></main>\n";
  text += "<script type=\"application/json\" id=\"report-data\">";
  text += dataJson;
  text += "</script>\n<script>\n";
  appendLicenseComment(text);
  appendAsset(text, kChartLibraryScript);
  text += "\n</script>\n<script>\n";
  appendAsset(text, kPageScript);
  text += "\n</script>\n</body>\n</html>\n";
  return text;
}

}  // namespace trelvane_report
