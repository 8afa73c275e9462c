// Outside text as the pages and JSON files of this program write it: JSON strings by the rules of
// every JSON file the agent writes (rules/json.h), and HTML text.
#pragma once

#include <string>
#include <string_view>

#include "rules/json.h"

namespace trelvane_report {

using rules::jsonForScript;
using rules::JsonPlace;
using rules::jsonString;

// Text for HTML: & < > " ' as references, a control character as a blank, a byte that is not
// UTF-8 as U+FFFD.
std::string htmlText(std::string_view text);

}  // namespace trelvane_report
