/*
 * Makes text fit for a gnuplot script. Quoting only doubles quotes and passes control characters
 * through, so callers ask gnuplotCanQuote first.
 */
#include "gnuplot_text.h"

namespace histogram {

namespace {

bool isControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20; the cast
  // keeps UTF-8 names quotable.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string gnuplotQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string gnuplotQuotedFileName(const std::string& path, PlatformStyle style) {
  const bool special = path == "-" || path == "+" || path == "++" || (!path.empty() && path[0] == '<');
  if (!special) return gnuplotQuoted(path);
  return gnuplotQuoted((style == PlatformStyle::Windows ? ".\\" : "./") + path);
}

bool gnuplotCanQuote(const std::string& text) {
  for (const char c : text) {
    if (isControl(c)) return false;
  }
  return true;
}

std::string gnuplotScriptStart(PlatformStyle style) {
  // Elsewhere gnuplot picks its own terminal (GNUTERM).
  return style == PlatformStyle::Windows ? "reset\nset terminal windows\n" : "reset\n";
}

}  // namespace histogram
