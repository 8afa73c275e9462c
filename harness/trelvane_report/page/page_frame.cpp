#include "page_frame.h"

#include "trelvane_report/page/json_text.h"
#include "trelvane_report/page/page_assets.h"
#include "rules/page_frame.h"

namespace trelvane_report {

namespace {

std::string_view assetText(const PageAsset& asset) { return std::string_view(asset.bytes, asset.size); }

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
  std::string scripts = "<script>\n";
  scripts.reserve(kChartLibraryScript.size + kPageScript.size + 4096);
  appendLicenseComment(scripts);
  scripts += assetText(kChartLibraryScript);
  scripts += "\n</script>\n<script>\n";
  scripts += assetText(kPageScript);
  scripts += "\n</script>\n";
  const std::string body = " data-kind=\"" + htmlText(kind) + "\"";
  rules::PageParts parts;
  parts.scriptSource = "'unsafe-inline'";
  parts.title = title;
  parts.bodyAttributes = body;
  parts.chartLibraryStyle = assetText(kChartLibraryStyle);
  parts.pageStyle = assetText(kPageStyle);
  parts.dataJson = dataJson;
  parts.scripts = {scripts};
  return rules::pageText(parts);
}

}  // namespace trelvane_report
