// A drive's callbacks: its record registered, prepared at each test start, released.
#include <cstdio>
#include <new>
#include <string>

#include "agent/callbacks.h"
#include "host/agent_callbacks.h"
#include "platform/error_words.h"
#include "report/drive_registry.h"
#include "report/message_text.h"
#include "platform/report_lock.h"
#include "report/model/report_paths.h"
#include "report/name_checks.h"
#include "report/text_file.h"

namespace histogram {

int registerDrive(trelvane::DriveThread* thread) noexcept {
  // Over-aligned, so C++17's aligned nothrow new; releaseDrive's delete is the aligned one.
  auto* drive = new (std::nothrow) DriveTiming{};
  if (drive == nullptr) return trelvane::ERR_NO_MEMORY;
  int result = 0;
  try {
    int error = 0;
    drive->lastTagId = thread->mapU32("LastTagID", 1, &error, 0);
    drive->lastStatusByte = thread->mapU32("LastStatusByte", 1, &error, 0);
    drive->readDataIsValid = thread->mapU32("ReadDataIsValid", 1, &error, 0);
    useMachineCounter(*drive);
    if (error != 0) {
      result = error;
    } else if (enrolDrive(drive) == 0) {
      result = trelvane::ERR_NO_MEMORY;
    } else {
      result = thread->registerDriveData(drive);
    }
  } catch (...) {
    // A host library that runs out of memory while mapping throws rather than return a code.
    result = trelvane::ERR_NO_MEMORY;
  }
  if (result != 0) {
    withdrawDrive(drive);
    delete drive;  // the host never kept it
  }
  return result;
}

int onTestStart(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive) noexcept {
  std::string path;
  try {
    // The drive's own data file: drives whose tests end together never share one.
    const DriveFiles names = driveFiles(*config, drive->driveNumber);
    path = names.data;
    // A device name is no file: the report would go nowhere, or to a port.
    if (const std::string reserved = reservedNameProblem(names); !reserved.empty()) {
      context->eventLog->logf(trelvane::LOG_ERROR, "%s", reserved.c_str());
      return trelvane::ERR_FILE_OPEN;
    }
    // Never cut while another run writes its report to the same file (report_lock.h): then the
    // file is only opened, to see that it can be, and that run's report stays whole.
    const platform::OpenedFile probe = platform::openToProbe(path);
    if (probe.file == nullptr) {
      const std::string what = probe.refused == platform::FileKind::Nothing ? "" : refusalText(probe.refused);
      context->eventLog->logf(trelvane::LOG_ERROR, "Histogram: Could not open data file for writing: %s%s",
                              withControlsShown(path).c_str(), what.c_str());
      return trelvane::ERR_FILE_OPEN;
    }
    std::fclose(probe.file);
    // Every other file of the report under a name the file system takes, so that none of them is
    // lost at the test's end, nor left behind under its temporary name.
    if (const std::string tooLong = tooLongNameProblem(names); !tooLong.empty()) {
      context->eventLog->logf(trelvane::LOG_ERROR, "%s", tooLong.c_str());
      return trelvane::ERR_FILE_OPEN;
    }
  } catch (...) {
    // The path, or the host's formatting of the message, ran out of memory.
    return trelvane::ERR_NO_MEMORY;
  }
  if (!prepareForTest(*drive, *config)) return trelvane::ERR_NO_MEMORY;
  try {
    // The host's log of this drive names the file its report goes to.
    context->eventLog->logf(trelvane::LOG_INFO, "Histogram report of drive %u goes to: %s",
                            static_cast<unsigned>(drive->driveNumber), withControlsShown(path).c_str());
    // The test runs and every command is counted; only the windows over time are missing.
    if (drive->timeline.end == TimelineEnd::NoClock) {
      context->eventLog->logf(trelvane::LOG_WARNING,
                              "Histogram: no timeline for drive %u: the agent could not start its clock thread: %s; "
                              "the histogram and the QoS files count every command; allow the host process more "
                              "threads and memory, or run fewer drives at once",
                              static_cast<unsigned>(drive->driveNumber),
                              platform::errorWords(drive->timeline.clockError).c_str());
    }
  } catch (...) {
    stopWatchingClock(*drive);  // no test runs
    return trelvane::ERR_NO_MEMORY;
  }
  return 0;
}

void releaseDrive(DriveTiming* drive) noexcept {
  if (drive == nullptr) return;
  withdrawDrive(drive);
  releaseRecording(*drive);
  delete drive;
}

}  // namespace histogram
