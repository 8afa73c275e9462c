// UTF-8 as RFC 3629 defines it: which bytes of a text are whole characters, and which are not
// (a name in a Windows code page, a cut sequence), so that every writer of JSON, HTML or a link
// treats the same bytes as the same characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace rules {

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 when the bytes there start
// none: a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF, a
// sequence cut short by `end`.
std::size_t utf8Length(const unsigned char* at, const unsigned char* end);

// Whether the whole text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Walks the text from `at` to `end` a character at a time: each byte below 0x80 to `ascii(byte)`,
// each other whole UTF-8 character to `wide(at, length)`, and each byte that starts none, one at
// a time, to `invalid(byte)`.
template <class Ascii, class Wide, class Invalid>
void forEachCharacter(const unsigned char* at, const unsigned char* const end, Ascii ascii, Wide wide,
                      Invalid invalid) {
  while (at < end) {
    if (*at < 0x80) {
      ascii(*at);
      ++at;
      continue;
    }
    const std::size_t length = utf8Length(at, end);
    if (length == 0) {
      invalid(*at);
      ++at;
    } else {
      wide(at, length);
      at += length;
    }
  }
}

template <class Ascii, class Wide, class Invalid>
void forEachCharacter(std::string_view text, Ascii ascii, Wide wide, Invalid invalid) {
  const unsigned char* const at = reinterpret_cast<const unsigned char*>(text.data());
  forEachCharacter(at, at + text.size(), ascii, wide, invalid);
}

}  // namespace rules
