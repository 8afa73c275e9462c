#include "escaping.h"

#include <cstddef>

#include "report/model/text_format.h"

namespace histogram {

namespace {

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong form, no
// surrogate, nothing above U+10FFFF), or 0.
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

void appendUnicodeEscape(std::string& text, unsigned code) { appendText(text, "\\u", Hex{code, 4}); }

// Walks the text from `at` to `end` a character at a time: each byte below 0x80 to `ascii(byte)`,
// each other whole UTF-8 character to `wide(at, length)`, and each byte that starts none to
// `invalid()`.
template <class Ascii, class Wide, class Invalid>
void forEachCharacter(const unsigned char* at, const unsigned char* const end, Ascii ascii, Wide wide,
                      Invalid invalid) {
  while (at < end) {
    const std::size_t length = utf8Length(at, end);
    if (length == 0) {
      invalid();
      ++at;
    } else {
      if (length == 1) {
        ascii(*at);
      } else {
        wide(at, length);
      }
      at += length;
    }
  }
}

template <class Ascii, class Wide, class Invalid>
void forEachCharacter(const std::string& text, Ascii ascii, Wide wide, Invalid invalid) {
  const unsigned char* const at = reinterpret_cast<const unsigned char*>(text.data());
  forEachCharacter(at, at + text.size(), ascii, wide, invalid);
}

// A character for a script element's JSON: U+2028 and U+2029, which end a line of a script,
// escaped; any other as it is.
void appendForScript(std::string& out, const unsigned char* at, std::size_t length) {
  if (length == 3 && at[0] == 0xE2 && at[1] == 0x80 && (at[2] == 0xA8 || at[2] == 0xA9)) {
    appendUnicodeEscape(out, at[2] == 0xA8 ? 0x2028u : 0x2029u);
  } else {
    out.append(reinterpret_cast<const char*>(at), length);
  }
}

// Appends `text` for the inside of a JSON string within a script element.
void appendJsonStringBody(std::string& out, const std::string& text) {
  forEachCharacter(
      text,
      [&](unsigned char c) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&' || c == '\'') {
          appendUnicodeEscape(out, c);
        } else {
          out += static_cast<char>(c);
        }
      },
      [&](const unsigned char* at, std::size_t length) { appendForScript(out, at, length); },
      [&] { out += "\\ufffd"; });
}

}  // namespace

std::string jsonStringForScript(const std::string& text) {
  std::string out = "\"";
  appendJsonStringBody(out, text);
  out += '"';
  return out;
}

std::string jsonForScript(const std::string& json) {
  // Outside a string JSON has none of '<', '>' and '&': each is inside one. Most of a JSON text is
  // ASCII that stays as it is, copied a run at a time.
  const auto plain = [](unsigned char c) { return c < 0x80 && c != '<' && c != '>' && c != '&'; };
  std::string out;
  out.reserve(json.size());
  const unsigned char* at = reinterpret_cast<const unsigned char*>(json.data());
  const unsigned char* const end = at + json.size();
  while (at < end) {
    const unsigned char* const run = at;
    while (at < end && plain(*at)) ++at;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
    const unsigned char* const other = at;
    while (at < end && !plain(*at)) ++at;
    forEachCharacter(
        other, at, [&](unsigned char c) { appendUnicodeEscape(out, c); },
        [&](const unsigned char* wide, std::size_t length) { appendForScript(out, wide, length); },
        [&] { out += "\\ufffd"; });
  }
  return out;
}

std::string htmlText(const std::string& text) {
  std::string out;
  forEachCharacter(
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
      [&] { out += "\xEF\xBF\xBD"; });
  return out;
}

}  // namespace histogram
