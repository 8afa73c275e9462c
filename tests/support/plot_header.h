// The header of every histogram plot file, in both styles: the Windows style adds its terminal
// after "reset".
#pragma once

#include <string>

inline const char* const kPosixPlotHeader =
    "reset\n"
    "set title \"Drive Command Time Completion Histogram\"\n"
    "set xlabel \"Completion Time (ms)\"\n"
    "set ylabel \"Command Count\"\n"
    "set grid\n"
    "set style line 1 lt 1 lw 1\n"
    "set style line 2 lt 2 lw 1\n"
    "set style line 3 lt 3 lw 3\n"
    "set style line 4 lt 4 lw 3\n";

inline std::string windowsPlotHeader() {
  return std::string("reset\nset terminal windows\n") + (kPosixPlotHeader + std::string("reset\n").size());
}

// The text with each line feed written as a carriage return and a line feed, as a Windows text-mode
// stream writes it.
inline std::string withCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
