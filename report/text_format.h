// Building the report's texts.
#pragma once

#include <string>

namespace histogram {

// Appends printf-formatted numbers. Only the report's fixed formats come here: outside text such
// as a path is appended as it stands, never used as a format.
void appendFormatted(std::string& text, const char* format, ...);

}  // namespace histogram
