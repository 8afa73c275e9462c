// The module's entry point: fills the host's callback table. The host sees the records as
// untyped pointers; these thin entries give them back their types.
#include "agent/callbacks.h"
#include "agent/description.h"
#include "host/agent_callbacks.h"

namespace histogram {

// onCommandComplete hands recordCommand's result to the host untranslated, so the two codes must
// be equal; a mismatch stops the build.
static_assert(kRecordingOutOfMemory == trelvane::ERR_NO_MEMORY, "a recording's failure is the host's code for it");

namespace {

// Nothing checks the type: the pointer must be the one registerConfig gave the host.
HistogramConfig* asConfig(void* config) { return static_cast<HistogramConfig*>(config); }
DriveTiming* asDrive(void* drive) { return static_cast<DriveTiming*>(drive); }

int testStartEntry(trelvane::DriveContext* context, void* config, void* drive) {
  return onTestStart(context, asConfig(config), asDrive(drive));
}

// Nothing is returned, so a failed report shows only in the host's event log.
void testEndEntry(trelvane::DriveContext* context, void* config, void* drive, int testStatus) {
  onTestEnd(context, asConfig(config), asDrive(drive), testStatus);
}

// Warm-up and discarded commands return 0; any other value comes from recordCommand.
int commandCompleteEntry(trelvane::DriveContext* context, void* config, void* drive) {
  return onCommandComplete(context, asConfig(config), asDrive(drive));
}

// Null stays null through the cast, and releaseConfig ignores it.
void releaseConfigEntry(void* config) { releaseConfig(asConfig(config)); }

void releaseDriveEntry(void* drive) { releaseDrive(asDrive(drive)); }

}  // namespace

const char* getDescription() noexcept {
  return "This plugin measures command completion time and builds a histogram of the results at the "
         "end of the test.  Statistics such as mean, standard deviation, and range are also calculated";
}

}  // namespace histogram

// C linkage keeps the exported name unmangled, so a loader can find it with dlsym("initAgent").
extern "C" TRELVANE_AGENT_API int initAgent(trelvane::AgentCallbacks* callbacks) {
  using namespace histogram;
  callbacks->onTestStart = testStartEntry;
  callbacks->onTestEnd = testEndEntry;
  callbacks->onCommandComplete = commandCompleteEntry;
  // hostEntry stays as the host set it.
  callbacks->registerConfig = registerConfig;
  // The release callbacks need wrappers for their untyped pointers; registerConfig and
  // registerDrive already take host types.
  callbacks->releaseConfig = releaseConfigEntry;
  callbacks->registerDrive = registerDrive;
  callbacks->releaseDrive = releaseDriveEntry;
  callbacks->getDescription = histogram::getDescription;
  return 0;
}
