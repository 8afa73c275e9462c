// Building the report's texts.
//
// Every number is written in the C locale's form, whatever locale the host process has set: a host
// that calls setlocale(LC_ALL, "") on a machine whose decimal sign is a comma would otherwise get
// "0,284" in the JSON and in the gnuplot scripts, which their readers refuse.
#pragma once

#include <cstdio>
#include <string>

namespace histogram {

// Appends printf-formatted numbers. Only the report's fixed formats come here: outside text such
// as a path is appended as it stands, never used as a format.
//
// The conversions are those of printf for narrow text: d i u o x X c s p, f F e E g G a A and %%,
// with the flags "-+ #0", a width, a precision and the lengths hh h l ll j z t L. A floating
// conversion's decimal point is always '.'. Anything else (a '*' width or precision, n, %lc) ends
// the formatting there: the rest of the format is appended as it stands, and no further argument
// is read.
void appendFormatted(std::string& text, const char* format, ...);

// The same, written to `file` in one write; a write error stays in the stream's error flag.
void printFormatted(std::FILE* file, const char* format, ...);

}  // namespace histogram
