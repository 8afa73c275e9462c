#include "json_text.h"

#include <cstddef>

namespace trelvane_report {

namespace {

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629), or 0.
std::size_t utf8Length(const unsigned char* at, const unsigned char* end) {
  const unsigned char lead = at[0];
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - at) < length) return 0;
  if (at[1] < low || at[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at[i] < 0x80 || at[i] > 0xBF) return 0;
  }
  return length;
}

void appendEscape(std::string& out, unsigned code) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
}

// Calls ascii(byte), wide(at, length) or invalid() for each character of the text.
template <class Ascii, class Wide, class Invalid>
void forEachCharacter(std::string_view text, Ascii ascii, Wide wide, Invalid invalid) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = at + text.size();
  while (at < end) {
    const std::size_t length = utf8Length(at, end);
    if (length == 0) {
      invalid();
      ++at;
    } else {
      if (length == 1)
        ascii(*at);
      else
        wide(at, length);
      at += length;
    }
  }
}

void appendWideForScript(std::string& out, const unsigned char* at, std::size_t length) {
  if (length == 3 && at[0] == 0xE2 && at[1] == 0x80 && (at[2] == 0xA8 || at[2] == 0xA9)) {
    appendEscape(out, at[2] == 0xA8 ? 0x2028u : 0x2029u);
  } else {
    out.append(reinterpret_cast<const char*>(at), length);
  }
}

}  // namespace

std::string jsonString(std::string_view text, JsonPlace place) {
  std::string out = "\"";
  const bool script = place == JsonPlace::Script;
  forEachCharacter(
      text,
      [&](unsigned char c) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += static_cast<char>(c);
        } else if (!script && c == '\n') {
          out += "\\n";
        } else if (!script && c == '\t') {
          out += "\\t";
        } else if (!script && c == '\r') {
          out += "\\r";
        } else if (c < 0x20 || c == 0x7F || (script && (c == '<' || c == '>' || c == '&' || c == '\''))) {
          appendEscape(out, c);
        } else {
          out += static_cast<char>(c);
        }
      },
      [&](const unsigned char* at, std::size_t length) {
        if (script)
          appendWideForScript(out, at, length);
        else
          out.append(reinterpret_cast<const char*>(at), length);
      },
      [&] { out += "\\ufffd"; });
  out += '"';
  return out;
}

std::string jsonForScript(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  forEachCharacter(
      json,
      [&](unsigned char c) {
        if (c == '<' || c == '>' || c == '&')
          appendEscape(out, c);
        else
          out += static_cast<char>(c);
      },
      [&](const unsigned char* at, std::size_t length) { appendWideForScript(out, at, length); },
      [&] { out += "\\ufffd"; });
  return out;
}

std::string htmlText(std::string_view text) {
  std::string out;
  forEachCharacter(
      text,
      [&](unsigned char c) {
        if (c == '&')
          out += "&amp;";
        else if (c == '<')
          out += "&lt;";
        else if (c == '>')
          out += "&gt;";
        else if (c == '"')
          out += "&quot;";
        else if (c == '\'')
          out += "&#39;";
        else if (c < 0x20 || c == 0x7F)
          out += ' ';
        else
          out += static_cast<char>(c);
      },
      [&](const unsigned char* at, std::size_t length) { out.append(reinterpret_cast<const char*>(at), length); },
      [&] { out += "\xEF\xBF\xBD"; });
  return out;
}

}  // namespace trelvane_report
