// Outside text escaped for where it stands in a report page: inside a JSON string or JSON text
// within a script element, or in HTML's content or a quoted attribute.
#pragma once

#include <string>

namespace histogram {

// `text` as JSON's string (quotes included), safe inside an HTML script element too: '<', '>',
// '&', U+2028 and U+2029 and every control character as \u escapes, and a byte that is not part of
// well-formed UTF-8 as U+FFFD.
std::string jsonStringForScript(const std::string& text);
// JSON text made safe inside a script element the same way (its strings' '<', '>', '&', U+2028,
// U+2029 and bytes that are not UTF-8 escaped); the JSON means what it meant.
std::string jsonForScript(const std::string& json);
// Text for HTML's content or a quoted attribute: & < > " ' as references, control characters
// shown as U+FFFD's neighbour (a space), bytes that are not UTF-8 as U+FFFD.
std::string htmlText(const std::string& text);

}  // namespace histogram
