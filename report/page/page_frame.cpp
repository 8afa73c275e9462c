#include "page_frame.h"

#include "report/page/page_assets.h"
#include "rules/page_frame.h"
#include "rules/platform_style.h"

namespace histogram {

namespace {

std::string_view assetText(const PageAsset& asset) { return std::string_view(asset.bytes, asset.size); }

}  // namespace

// The page around its data: the kind names the script's drawing ("drive" or "drives").
// `withoutScript`: what the page shows where its script does not run, which the script removes.
std::string pageText(const std::string& title, const std::string& dataJson, const std::string& withoutScript) {
  rules::PageParts parts;
  parts.scriptSource = kPageScriptHash;
  parts.title = title;
  parts.chartLibraryStyle = assetText(kChartLibraryStyle);
  parts.pageStyle = assetText(kPageStyle);
  parts.withoutScript = withoutScript;
  parts.dataJson = dataJson;
  std::string scripts = "<script>";
  scripts += assetText(kPageScriptElement);
  scripts += "</script>\n";
  parts.scripts = scripts;
  return rules::pageText(parts);
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(rules::kNativeStyle == rules::PlatformStyle::Windows ? "/\\" : "/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace histogram
