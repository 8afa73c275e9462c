// The host's callbacks with their records typed: what each entry of the table (agent.cpp) calls.
// Each takes the host's pointers and reads the host's values, calls the core with plain values
// (capture/ records, report/ writes) and does the event log and file work of its step; none lets
// an exception out.
#pragma once

#include <cstddef>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/trelvane.h"

namespace histogram {

// Creates the configuration record, registers it with the host and declares the eight options.
int registerConfig(trelvane::ConfigManager* manager) noexcept;

// Frees a record made by registerConfig; null is ignored.
void releaseConfig(HistogramConfig* config) noexcept;

// Creates the drive's record: the host's variables mapped, the drive numbered.
int registerDrive(trelvane::DriveThread* thread) noexcept;

// The drive's data file probed (created empty) under the report files' lock, the record prepared
// for the test, and the host's log told where the report goes.
int onTestStart(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive) noexcept;

// Runs once per completed command: the host's operations count, command time and status and
// direction variables read, and a counted command recorded (capture/drive_timing.h). Inline in
// the table's entry, so that the whole per-command path is one function.
inline int onCommandComplete(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive) noexcept {
  const unsigned long long opCount = context->opCount;
  if (opCount <= WARMUP_OPS) return 0;
  const unsigned int status = *drive->lastStatusByte;
  // All bits set is never a time worth keeping, whatever "Discard Errors" says.
  if (status != 0 && (config->discardErrors || status == 0xFFFFFFFFu)) return 0;
  const std::size_t side = sideIndex(directionOf(*drive->readDataIsValid != 0));
  return recordCommand(drive, side, context->commandTicks, opCount);
}

// The clock let go of, and the report written unless the test failed or ran too few commands.
void onTestEnd(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive, int testStatus) noexcept;

// Frees a record made by registerDrive; null is ignored.
void releaseDrive(DriveTiming* drive) noexcept;

}  // namespace histogram
