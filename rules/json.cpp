/*
 * Both writers append to one output string and split their bytes with forEachCharacter, sharing
 * the helpers below for wide characters and for bytes that are not UTF-8. appendJsonString quotes
 * raw text and chooses its escapes by place; jsonForScript takes JSON whose strings are already
 * quoted, so it leaves quotes and backslashes alone.
 */
#include "rules/json.h"

#include "rules/utf8.h"

namespace rules {

namespace {

// Takes four hex digits from the top: 0x2028 gives 2, 0, 2 and 8 at shifts 12, 8, 4 and 0. A code
// above 0xFFFF would lose its upper bits.
void appendUnicodeEscape(std::string& out, unsigned code) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(code >> shift) & 0xFu];
}

// A character of two or more bytes: U+2028 and U+2029 escaped inside a script; any other as it is.
void appendWide(std::string& out, const unsigned char* at, std::size_t length, JsonPlace place) {
  if (place == JsonPlace::Script && length == 3 && at[0] == 0xE2 && at[1] == 0x80 && (at[2] == 0xA8 || at[2] == 0xA9)) {
    appendUnicodeEscape(out, at[2] == 0xA8 ? 0x2028u : 0x2029u);
  } else {
    out.append(reinterpret_cast<const char*>(at), length);
  }
}

void appendNotUtf8(std::string& out) { appendUnicodeEscape(out, 0xFFFDu); }

}  // namespace

void appendJsonString(std::string& out, std::string_view text, JsonPlace place) {
  out += '"';
  forEachCharacter(
      text,
      [&](unsigned char c) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += static_cast<char>(c);
        } else if (place == JsonPlace::File && c == '\n') {
          out += "\\n";
        } else if (place == JsonPlace::File && c == '\t') {
          out += "\\t";
        } else if (place == JsonPlace::File && c == '\r') {
          out += "\\r";
        } else if (c < 0x20 || c == 0x7F ||
                   (place == JsonPlace::Script && (c == '<' || c == '>' || c == '&' || c == '\''))) {
          appendUnicodeEscape(out, c);
        } else {
          out += static_cast<char>(c);
        }
      },
      [&](const unsigned char* at, std::size_t length) { appendWide(out, at, length, place); },
      [&](unsigned char) { appendNotUtf8(out); });
  out += '"';
}

std::string jsonString(std::string_view text, JsonPlace place) {
  std::string out;
  out.reserve(text.size() + 2);
  appendJsonString(out, text, place);
  return out;
}

std::string jsonForScript(std::string_view json) {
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
    // This run stops only at a plain ASCII byte, so it cannot cut a well-formed character, whose
    // bytes are all 0x80 or above.
    const unsigned char* const other = at;
    while (at < end && !plain(*at)) ++at;
    // The first callback sees only "<", ">" and "&", since the other bytes below 0x80 are plain.
    forEachCharacter(
        other, at, [&](unsigned char c) { appendUnicodeEscape(out, c); },
        [&](const unsigned char* wide, std::size_t length) { appendWide(out, wide, length, JsonPlace::Script); },
        [&](unsigned char) { appendNotUtf8(out); });
  }
  return out;
}

}  // namespace rules
