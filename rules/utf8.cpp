/*
 * Judges one sequence by its lead byte, which sets the length and the bounds of the second byte;
 * isValidUtf8 applies this through forEachCharacter.
 */
#include "rules/utf8.h"

namespace rules {

// Needs at < end, since the lead byte is read before any length check.
std::size_t utf8Length(const unsigned char* at, const unsigned char* end) {
  const unsigned char lead = at[0];
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the bounds of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Comes before the later bytes are read: E2 82 at the end of a text gives 0.
  if (static_cast<std::size_t>(end - at) < length) return 0;
  if (at[1] < low || at[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at[i] < 0x80 || at[i] > 0xBF) return 0;
  }
  return length;
}

// An empty text is valid, as nothing reaches the invalid callback.
bool isValidUtf8(std::string_view text) {
  bool valid = true;
  forEachCharacter(
      text, [](unsigned char) {}, [](const unsigned char*, std::size_t) {}, [&](unsigned char) { valid = false; });
  return valid;
}

}  // namespace rules
