/*
 * Takes the number from GetCurrentProcessId, returned as unsigned long.
 */
#include "process_id.h"

#include <windows.h>

namespace trelvane_report {

unsigned long processId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

}  // namespace trelvane_report
