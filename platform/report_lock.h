// A lock that processes share on a report's data file, so that two runs writing reports to the same
// "Datafile Path" write them one after the other, each report's files all of one run. It is taken
// on the data file itself, which the report writes in place and never renames or removes, so that
// it leaves no file of its own behind: a lock file beside it would stay after every run, and could
// not be removed safely while another run may be about to take it. One file per OS
// (report_lock_posix.cpp: flock, which belongs to the open file and so is not let go when the
// report closes the data file after writing it, as fcntl's lock would be; report_lock_win32.cpp:
// LockFileEx on a byte far past any real end of file, so that no write to the file meets it).
#pragma once

#include <string>

#include "platform/file_open.h"

namespace histogram::platform {

// The test start's look at a data file: opened for writing as openForWriting() opens it, and cut to
// length 0 only when no report holds its lock, which is tried on the same descriptor without
// waiting: one descriptor, and another run's report in progress stays whole.
OpenedFile openToProbe(const std::string& dataPath) noexcept;

class ReportLock {
 public:
  enum class Taken {
    Held,    // this lock holds it now
    Busy,    // another holder kept it for the whole wait
    NoLock,  // the file cannot be opened (no folder, no right) or is no regular file: nothing to hold
  };

  ReportLock() noexcept = default;
  ReportLock(const ReportLock&) = delete;
  ReportLock& operator=(const ReportLock&) = delete;
  ~ReportLock() { release(); }

  // Takes the lock of `dataPath` (the file made when missing), waiting at most `waitMs`
  // milliseconds for another holder, in this process or another, to let it go. Never waits to
  // open the file: a FIFO or a device at the name is NoLock.
  Taken take(const std::string& dataPath, unsigned waitMs) noexcept;

  // Lets it go, when held.
  void release() noexcept;

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace histogram::platform
