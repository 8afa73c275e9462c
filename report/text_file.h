// Writing one of the report's files whole: a warning that names the file when any of it did not
// reach the disk.
//
// Every file that the agent adds to the specified two is written aside, under a name of its own in
// the same folder (asideName), and renamed into place only once all of it is written, so that a
// reader (fio's tool, a script, trelvane-sim) finds at its name this report's file whole, or none:
// never one cut short by a full disk. When that fails, the temporary is removed and so is an
// earlier report's file at the name, which would pass for this report's; if that file cannot be
// removed, the warning says that it is the earlier report's. The specified data and plot files are
// opened where they stand and cut to length 0, as the test start's probe opened the data file
// (writeFileInPlace), and so is any name that holds something other than a regular file (a
// device such as /dev/full, a folder), which a rename would replace. No file is opened in a way
// that can wait: a FIFO, a socket or (on Windows) any device at a name is refused, and the
// warning says what is there (platform/file_open.h).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "host/trelvane.h"
#include "platform/file_open.h"

namespace histogram {

// The warnings of one kind of file, each a text in which "%s" stands for the file's path.
struct FileWarnings {
  const char* cannotOpen;
  const char* cannotWrite;
};

// What a warning adds after a file's path when the name holds what a report is never written to
// (a FIFO, a socket, a folder ...): ": it is a FIFO (named pipe), not a regular file, ...".
std::string refusalText(platform::FileKind kind);

// The name that the file for `path` is written under before it is put in place: beside it, with
// this process's number, so that no other process writing the same report writes it too.
std::string asideName(const std::string& path, unsigned long processNumber);

// Writes the file at `path` whole or not at all: `fill` writes it (in text mode) under its aside
// name, which is then renamed to `path`. True when it is in place; otherwise false, with one
// warning.
bool writeFile(trelvane::DriveContext* context, const std::string& path, const FileWarnings& warnings,
               const std::function<void(std::FILE*)>& fill);

// The same for a text built beforehand.
bool writeTextFile(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                   const FileWarnings& warnings);

// For the specified data and plot files: opens `path` for writing in text mode (created or cut to
// length 0), lets `fill` write to it, and flushes and closes it. True when all of it reached the
// file; otherwise false, with one warning.
bool writeFileInPlace(trelvane::DriveContext* context, const std::string& path, const FileWarnings& warnings,
                      const std::function<void(std::FILE*)>& fill);
bool writeTextFileInPlace(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                          const FileWarnings& warnings);

// Removes a file of an earlier report at a name this report writes nothing to; true when there was
// one. Only a regular file: never a folder, a device or what a link points to.
bool removeEarlierReportFile(const std::string& path);

}  // namespace histogram
