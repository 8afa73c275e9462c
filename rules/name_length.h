// Whether a file system can take a path as a file's name: the whole path and each name of it
// within the lengths it allows.
#pragma once

#include <cstddef>
#include <string>

#include "rules/platform_style.h"

namespace rules {

// Why a system that takes paths of at most `mostPath` bytes and names of at most `mostName` bytes
// cannot take `fullPath` (made absolute) as a file's name: "it is 262 bytes long as a full path,
// longer than the 259 that the system allows for a path", or "its name h...h.qos.json is 259
// bytes, longer than the 255 that the file system allows for a name"; empty when it can.
std::string nameLengthProblem(const std::string& fullPath, std::size_t mostPath, std::size_t mostName,
                              PlatformStyle style = kNativeStyle);

}  // namespace rules
