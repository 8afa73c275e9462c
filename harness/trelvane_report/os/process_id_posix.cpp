/*
 * Takes the number from getpid, widened to unsigned long.
 */
#include "process_id.h"

#include <unistd.h>

namespace trelvane_report {

unsigned long processId() { return static_cast<unsigned long>(getpid()); }

}  // namespace trelvane_report
