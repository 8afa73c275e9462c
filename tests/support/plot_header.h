// The header of every histogram plot file, in both styles: the Windows style adds its terminal
// after "reset".
#pragma once

#include <string>

#include "support/written_text.h"  // withCrLf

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
