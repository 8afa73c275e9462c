// The host's callbacks with their records typed: what each entry of the table (agent.cpp) calls.
// Each takes the host's pointers, calls the core (capture/ records, report/ writes) and does the
// event log and file work of its step; none lets an exception out.
#pragma once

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

// (The per-command callback is the core's own recording, onCommandComplete in
// capture/drive_timing.h: it has nothing of the boundary to do.)

// The clock let go of, and the report written unless the test failed or ran too few commands.
void onTestEnd(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive, int testStatus) noexcept;

// Frees a record made by registerDrive; null is ignored.
void releaseDrive(DriveTiming* drive) noexcept;

}  // namespace histogram
