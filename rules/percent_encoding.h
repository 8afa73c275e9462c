// A file name as a link's relative address: its real bytes, so that the link reaches the file
// whatever the name's encoding.
#pragma once

#include <string>
#include <string_view>

namespace rules {

// Each byte of `name` but a letter, a digit and - _ . ! ~ * ' ( ) as %XX (upper-case hex), as
// JavaScript's encodeURIComponent does for the UTF-8 of a valid name; a byte that is not UTF-8
// is encoded as it stands ("n\xff.html" is "n%FF.html").
std::string percentEncoded(std::string_view name);

}  // namespace rules
