// A report file's text as this build writes it, from the text the POSIX build writes. The
// Windows build writes its data and plot files in text mode (CR LF line ends), and its plot
// header sets gnuplot's windows terminal after "reset"; nothing else differs.
#pragma once

#include <string>

inline std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline std::string dataFileAsWritten(const std::string& posixText) {
#if defined(_WIN32)
  return withCrLf(posixText);
#else
  return posixText;
#endif
}

inline std::string plotFileAsWritten(const std::string& posixText) {
#if defined(_WIN32)
  const std::string reset = "reset\n";
  std::string text = posixText;
  if (text.compare(0, reset.size(), reset) == 0) text.insert(reset.size(), "set terminal windows\n");
  return withCrLf(text);
#else
  return posixText;
#endif
}
