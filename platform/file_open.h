// Opening a report's file for writing without ever waiting: a name that holds a FIFO, a socket or
// a device that could hold the open or the writes up (until a reader comes, for ever) is refused,
// and says what it is, instead of freezing the drive's thread and every drive that waits on it.
// One file per OS (file_open_posix.cpp, file_open_win32.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace histogram::platform {

// What a name holds, its links followed.
enum class FileKind { Nothing, Regular, Folder, Fifo, Socket, CharacterDevice, BlockDevice, Other };

// What is at `path` now, without opening it.
FileKind fileKindAt(const std::string& path) noexcept;

// The words for a kind, to follow "it is": "a FIFO (named pipe)", "a socket", ...
const char* fileKindWords(FileKind kind) noexcept;

// A stream opened for writing in text mode, or the reason there is none.
struct OpenedFile {
  std::FILE* file = nullptr;             // null when not opened
  FileKind refused = FileKind::Nothing;  // when not opened because of what the name holds: that
};

// Opens `path` for writing in text mode, created when missing and, with `cutToZero`, cut to length
// 0, as fopen's "w" does, but never in a way that waits: the name is looked at first, opened
// without blocking, and looked at again through what was opened. A regular file is taken; on
// POSIX so is a character device (/dev/null, /dev/full), whose writes then fail rather than wait;
// a folder fails to open, as with fopen; anything else is refused (closed again at once) and named
// in `refused`.
OpenedFile openForWriting(const std::string& path, bool cutToZero = true) noexcept;

}  // namespace histogram::platform
