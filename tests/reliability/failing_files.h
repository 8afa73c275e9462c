// Replaces the C library's fopen, open, fdopen, rename and remove in this process so that a test can
// make the file system fail for one file of the report: at its opening, while it is written (a disk
// that fills up after a few bytes, or one that holds the write up), or when it is put in place.
// POSIX only (the program's own definitions take the place of the C library's there).
#pragma once

#include <string>

namespace failing_files {

enum class Fault {
  Open,             // fopen of the file, or of its name written aside, fails (ENOSPC)
  Write,            // the file so opened takes its first 16 bytes, then its writes fail (ENOSPC)
  Rename,           // a rename onto the file fails (EACCES)
  RenameAndRemove,  // and so does a removal of the file itself, so an earlier one stays
  Stall,            // the file so opened holds its first write up until releaseStall()
};

// Fails what `fault` says for `path`: a name that begins with it is the file, or its name written
// aside. Until disarm().
void arm(Fault fault, const std::string& path);
void disarm();

// Whether an armed fault has struck since arm().
bool struck();

// With Stall armed: waits until a write is held up (true), or for at most `seconds` (false).
bool waitForStall(int seconds);
// Lets every held-up write go on, and every later one; until the next arm().
void releaseStall();

// From now on, the first time flock() finds a lock held by another, one byte is written to `fd`.
void tellWhenALockIsWaitedOn(int fd);

}  // namespace failing_files
