// The JSON writer of every JSON file and page that the agent and trelvane-sim write: strings
// quoted by one policy, whatever their bytes. A byte that is not part of well-formed UTF-8 (a
// name in a Windows code page, a cut sequence) is written as U+FFFD, one for each such byte, so
// that every file stays valid JSON in valid UTF-8 and no name is shown as another file's.
#pragma once

#include <string>
#include <string_view>

namespace rules {

// Where the JSON stands: in a file of its own, or inside an HTML page's script element, where a
// "<", ">", "&" or "'" could end the element or start markup and U+2028 and U+2029 end a line.
enum class JsonPlace { File, Script };

// Appends `text` as a JSON string, quotes included. In a file: quote and backslash escaped, line
// feed, tab and carriage return as \n, \t and \r, the other control characters as \u00XX. In a
// script: every control character and each of < > & ' as \u00XX, U+2028 and U+2029 as \u2028 and
// \u2029.
void appendJsonString(std::string& out, std::string_view text, JsonPlace place = JsonPlace::File);

// `text` as a JSON string, quotes included.
std::string jsonString(std::string_view text, JsonPlace place = JsonPlace::File);

// A whole JSON text made fit for a script element: each "<", ">" and "&" (which stand only
// inside its strings) as \u00XX, U+2028 and U+2029 escaped, and each byte that is not UTF-8 as
// U+FFFD; the rest as it is.
std::string jsonForScript(std::string_view json);

}  // namespace rules
