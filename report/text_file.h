// Writing one of the report's files whole: open, write, flush, close, and a warning that names the
// file when any of it did not reach the disk.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "host/trelvane.h"

namespace histogram {

// The warnings of one kind of file, each a format whose one "%s" is the file's path.
struct FileWarnings {
  const char* cannotOpen;
  const char* cannotWrite;
};

// Opens `path` for writing in text mode (created or cut to length 0), lets `fill` write to it, and
// flushes and closes it. True when all of it reached the file; otherwise false, with one warning.
bool writeFile(trelvane::DriveContext* context, const std::string& path, const FileWarnings& warnings,
               const std::function<void(std::FILE*)>& fill);

// The same for a text built beforehand.
bool writeTextFile(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                   const FileWarnings& warnings);

// Removes a file of an earlier report at a name this report writes nothing to; true when there was
// one. Only a regular file: never a folder, a device or what a link points to.
bool removeEarlierReportFile(const std::string& path);

}  // namespace histogram
