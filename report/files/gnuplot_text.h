// Text that gnuplot reads: quoted file names and the start of every script the report writes.
#pragma once

#include <string>

#include "rules/platform_style.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// The text of a gnuplot single-quoted string: nothing is special inside but the quote, which is
// doubled.
std::string gnuplotQuoted(const std::string& text);

// A data file's name as a plot command reads it, quoted: a name that gnuplot gives a meaning of its
// own ("-" its inline data, "+" and "++" its sample grids, a name beginning with "<" a command
// whose output it reads) is taken from the current folder by name ("./-", or ".\-" on Windows),
// so that gnuplot reads that file.
std::string gnuplotQuotedFileName(const std::string& path, PlatformStyle style);

// Whether gnuplot can read the text as a quoted file name: not when it holds a control character.
bool gnuplotCanQuote(const std::string& text);

// The first lines of every gnuplot script the report writes: a reset, and the terminal on Windows.
std::string gnuplotScriptStart(PlatformStyle style);

}  // namespace histogram
