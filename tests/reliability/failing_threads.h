// Replaces the C library's pthread_create in this process so that a test can make the system refuse
// a new thread, as it does for a process allowed too few processes (ulimit -u) or too little
// address space for a thread's stack (ulimit -v). POSIX only (the program's own definition takes
// the place of the C library's there).
#pragma once

namespace failing_threads {

// Every pthread_create fails with `error` (an errno value, EAGAIN say) until disarm().
void arm(int error);
void disarm();

// How many calls have failed since arm().
int refused();

}  // namespace failing_threads
