// JSON strings as this program writes them, in a file or inside a page's script element, and HTML
// text: a byte that is not part of well-formed UTF-8 becomes U+FFFD, so that every file stays valid
// JSON in valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace trelvane_report {

enum class JsonPlace { File, Script };

// `text` as a JSON string, quotes included. In a script element each control character and each
// of < > & ' as \u00XX, and U+2028 and U+2029 escaped, so that no text can end the element.
std::string jsonString(std::string_view text, JsonPlace place = JsonPlace::File);
// A whole JSON text made fit for a script element.
std::string jsonForScript(std::string_view json);
// Text for HTML: & < > " ' as references, a control character as a blank.
std::string htmlText(std::string_view text);

}  // namespace trelvane_report
