#include "page_frame.h"

#include "report/page/escaping.h"
#include "report/page/page_assets.h"
#include "rules/platform_style.h"

namespace histogram {

namespace {

void appendAsset(std::string& text, const PageAsset& asset) { text.append(asset.bytes, asset.size); }

}  // namespace

// The page around its data: the kind names the script's drawing ("drive" or "drives").
// `withoutScript`: what the page shows where its script does not run, which the script removes.
std::string pageText(const std::string& title, const std::string& dataJson, const std::string& withoutScript) {
  std::string text;
  text.reserve(kPageScriptElement.size + dataJson.size() + withoutScript.size() + 32768);
  text +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ";
  text += kPageScriptHash;
  text +=
      "; style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  text += htmlText(title);
  text += "</title>\n<style>\n";
  appendAsset(text, kChartLibraryStyle);
  text += "\n";
  appendAsset(text, kPageStyle);
  text += "</style>\n</head>\n<body>\n<main id=\"page\">";
  text += withoutScript;
  text += "</main>\n<script type=\"application/json\" id=\"report-data\">";
  text += dataJson;
  text += "</script>\n<script>";
  appendAsset(text, kPageScriptElement);
  text += "</script>\n</body>\n</html>\n";
  return text;
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(rules::kNativeStyle == rules::PlatformStyle::Windows ? "/\\" : "/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace histogram
