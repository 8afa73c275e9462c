#include "json_text.h"

#include "rules/utf8.h"

namespace trelvane_report {

std::string htmlText(std::string_view text) {
  std::string out;
  rules::forEachCharacter(
      text,
      [&](unsigned char c) {
        if (c == '&') {
          out += "&amp;";
        } else if (c == '<') {
          out += "&lt;";
        } else if (c == '>') {
          out += "&gt;";
        } else if (c == '"') {
          out += "&quot;";
        } else if (c == '\'') {
          out += "&#39;";
        } else if (c < 0x20 || c == 0x7F) {
          out += ' ';
        } else {
          out += static_cast<char>(c);
        }
      },
      [&](const unsigned char* at, std::size_t length) { out.append(reinterpret_cast<const char*>(at), length); },
      [&](unsigned char) { out += "\xEF\xBF\xBD"; });
  return out;
}

}  // namespace trelvane_report
