// The processor time the calling thread has taken so far, as the system accounts it: in user
// mode (this program's own work) and in the kernel (its system calls and I/O submissions), so
// that a run limited by its own drive thread says so.
#pragma once

namespace sim {

struct ThreadTimes {
  double userSeconds = 0;
  double systemSeconds = 0;
};

// Both zero where the system cannot say.
ThreadTimes currentThreadTimes();

}  // namespace sim
