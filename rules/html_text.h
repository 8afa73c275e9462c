// Outside text escaped for HTML's content or a quoted attribute, for every page that the agent and
// trelvane-sim write. Inside a page's script element, JSON strings and JSON texts are json.h's
// (JsonPlace::Script).
#pragma once

#include <string>
#include <string_view>

namespace rules {

// Text for HTML's content or a quoted attribute: & < > " ' as references, control characters
// shown as U+FFFD's neighbour (a space), bytes that are not UTF-8 as U+FFFD.
std::string htmlText(std::string_view text);

}  // namespace rules
