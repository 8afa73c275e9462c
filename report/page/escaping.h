// Outside text escaped for HTML's content or a quoted attribute of a report page. Inside the
// page's script element, JSON strings and JSON texts are rules/json.h's (JsonPlace::Script).
#pragma once

#include "rules/html_text.h"

namespace histogram {

// Text for HTML's content or a quoted attribute: & < > " ' as references, control characters
// shown as U+FFFD's neighbour (a space), bytes that are not UTF-8 as U+FFFD.
using rules::htmlText;

}  // namespace histogram
