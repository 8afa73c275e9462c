#include "page_frame.h"

#include "platform/style.h"
#include "report/model/text_format.h"
#include "report/page/escaping.h"
#include "report/page/page_assets.h"

#include <algorithm>
#include <cstdint>

namespace histogram {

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

// SHA-256 (FIPS 180-4) of `text`, the 32 bytes of its digest.
std::string sha256(const std::string& text) {
  static const std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto rotr = [](std::uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); };
  std::string message = text;
  const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
  message += static_cast<char>(0x80);
  while (message.size() % 64 != 56) message += '\0';
  for (int i = 7; i >= 0; --i) message += static_cast<char>((bits >> (8 * i)) & 0xFF);
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(message.data());
  for (std::size_t block = 0; block < message.size(); block += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* const at = bytes + block + 4 * i;
      w[i] = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
    }
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t v[8];
    std::copy(h, h + 8, v);
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
      const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + choice + k[i] + w[i];
      const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
      const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      std::copy_backward(v, v + 7, v + 8);
      v[4] += t1;
      v[0] = t1 + s0 + majority;
    }
    for (int i = 0; i < 8; ++i) h[i] += v[i];
  }
  std::string digest;
  for (const std::uint32_t word : h) {
    for (int shift = 24; shift >= 0; shift -= 8) digest += static_cast<char>((word >> shift) & 0xFF);
  }
  return digest;
}

std::string base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) out += i <= n ? alphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
  }
  return out;
}

// The page's one script, the chart library and the page's own drawing, and its hash as the
// page's Content Security Policy allows it: no other inline script runs, whatever road it came by.
struct PageScript {
  std::string text;
  std::string hash;  // 'sha256-...'
};
const PageScript& pageScript() {
  static const PageScript script = [] {
    PageScript made;
    made.text = "\n";
    appendLicenseComment(made.text);
    appendAsset(made.text, kChartLibraryScript);
    made.text += "\n";
    appendAsset(made.text, kPageScript);
    made.text += "\n";
    made.hash = "'sha256-" + base64(sha256(made.text)) + "'";
    return made;
  }();
  return script;
}

}  // namespace

// The page around its data: the kind names the script's drawing ("drive" or "drives").
// `withoutScript`: what the page shows where its script does not run, which the script removes.
std::string pageText(const std::string& title, const std::string& dataJson, const std::string& withoutScript) {
  const PageScript& script = pageScript();
  std::string text;
  text.reserve(script.text.size() + dataJson.size() + withoutScript.size() + 32768);
  text +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ";
  text += script.hash;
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
  text += script.text;
  text += "</script>\n</body>\n</html>\n";
  return text;
}

std::string percentEncoded(const std::string& name) {
  std::string out;
  for (const unsigned char c : name) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      appendText(out, '%', Hex{c, 2});
    }
  }
  return out;
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kNativeStyle == PlatformStyle::Windows ? "/\\" : "/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace histogram
