// Text that gnuplot reads: quoted file names and the start of every script the report writes.
#pragma once

#include <string>

#include "platform/style.h"

namespace histogram {

// The text of a gnuplot single-quoted string: nothing is special inside but the quote, which is
// doubled.
std::string gnuplotQuoted(const std::string& text);

// Whether gnuplot can read the text as a quoted file name: not when it holds a control character.
bool gnuplotCanQuote(const std::string& text);

// The first lines of every gnuplot script the report writes: a reset, and the terminal on Windows.
std::string gnuplotScriptStart(PlatformStyle style);

}  // namespace histogram
