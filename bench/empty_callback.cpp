// A callback that does nothing, in its own file so that the compiler cannot see through the call.
#include "host/trelvane.h"

namespace bench {

int emptyCommandComplete(trelvane::DriveContext*, void*, void*) { return 0; }

}  // namespace bench
