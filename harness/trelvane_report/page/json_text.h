// Outside text as the pages and JSON files of this program write it: JSON strings by the rules of
// every JSON file the agent writes (rules/json.h), and HTML text.
#pragma once

#include "rules/html_text.h"
#include "rules/json.h"

namespace trelvane_report {

using rules::htmlText;
using rules::jsonForScript;
using rules::JsonPlace;
using rules::jsonString;

}  // namespace trelvane_report
