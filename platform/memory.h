// Memory the program freed, given back to the system. The C library keeps what is freed in pools
// (on Linux one an active thread, up to eight a core) for the next allocation; a host of many
// drive threads keeps each report's large freed texts that way for good unless asked.
#pragma once

namespace histogram::platform {

// Gives what the C library holds of freed memory back to the system, as far as it can; costs a
// walk of its pools, so it is done once for a burst of reports, never per command.
void giveBackFreedMemory() noexcept;

}  // namespace histogram::platform
