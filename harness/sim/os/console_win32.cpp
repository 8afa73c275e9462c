#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <io.h>

#include "sim/os/console.h"

namespace sim {

namespace {

Interrupts* counted = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
  int signal = 0;
  if (event == CTRL_C_EVENT) {
    signal = 2;  // as SIGINT: the tests end and the reports are kept
  } else if (event == CTRL_BREAK_EVENT) {
    signal = 15;  // as SIGTERM
  } else {
    return FALSE;  // closing the console or logging off: the system's own handling
  }
  int none = 0;
  counted->first.compare_exchange_strong(none, signal);
  counted->signal.store(signal);
  counted->count.fetch_add(1);
  return TRUE;
}

}  // namespace

void catchStopRequests(Interrupts& interrupts) {
  counted = &interrupts;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace sim
