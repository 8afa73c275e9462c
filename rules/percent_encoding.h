// A file name as a link's relative address: its real bytes, so that the link reaches the file
// whatever the name's encoding.
#pragma once

#include <string>
#include <string_view>

#include "rules/platform_style.h"

namespace rules {

// Each byte of `name` but a letter, a digit and - _ . ! ~ * ' ( ) as %XX (upper-case hex), as
// JavaScript's encodeURIComponent does for the UTF-8 of a valid name; a byte that is not UTF-8
// is encoded as it stands ("n\xff.html" is "n%FF.html").
std::string percentEncoded(std::string_view name);

// A relative link from a page to the file at `path` beside it: the path's file name (after its
// last "/", or on Windows its last "\\", "/" or ":"), percent-encoded.
std::string linkToFileBeside(std::string_view path, PlatformStyle style = kNativeStyle);

}  // namespace rules
