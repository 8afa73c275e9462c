// A stand-in agent that records every call the host makes, for checking the calling order.
// It can fail a chosen drive's test start or command with a chosen code, and announces its
// report as the histogram agent does, without writing one.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "host/agent_callbacks.h"

namespace {

std::mutex mutex;
std::string calls;

struct Config {
  unsigned int failRegistrationDrive = 1000;
  unsigned int failStartDrive = 1000;
  unsigned int failCommandDrive = 1000;
  unsigned int failCommandOp = 0;
  int code = -7;
  unsigned int startDelayMs = 0;  // how long each test start takes, as an agent that prepares much
  std::string reportPath = "(recorded calls)";
  std::string reportWarning;  // logged as a warning in place of the report, when not empty
};

// Called after each drive's test end, when the test sets it: what happens between two drives' ends.
void (*afterTestEnd)(unsigned drive) = nullptr;

struct Drive {
  unsigned index;
  unsigned int* tag;
  unsigned int* status;
  unsigned int* isRead;
};

unsigned drives = 0;
const Config* lastConfig = nullptr;  // the drives are registered after the configuration, as a host does

void record(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex);
  calls += line + "\n";
}

std::string driveName(void* drive) { return "drive " + std::to_string(static_cast<Drive*>(drive)->index); }

int registerConfig(trelvane::ConfigManager* manager) {
  record("registerConfig");
  auto* config = new Config;
  if (const int code = manager->registerConfigData(config, sizeof *config)) return code;
  lastConfig = config;
  manager->addU32("Fail Registration Of Drive", &config->failRegistrationDrive, 0, 1000,
                  "drive whose record cannot be allocated (-1002)");
  manager->addU32("Fail Start On Drive", &config->failStartDrive, 0, 1000, "drive whose test start fails");
  manager->addU32("Fail Command On Drive", &config->failCommandDrive, 0, 1000, "drive whose command fails");
  manager->addU32("Start Delay Ms", &config->startDelayMs, 0, 10000, "milliseconds each test start takes");
  if (const int code = manager->addU32("Fail Command At", &config->failCommandOp, 0, 1000000, "operation that fails")) {
    return code;
  }
  if (const int code =
          manager->addString("Report Warning", &config->reportWarning, "a warning in place of the report")) {
    return code;
  }
  return manager->addString("Report Path", &config->reportPath, "the data file its report announces");
}

int registerDrive(trelvane::DriveThread* thread) {
  int error = 0;
  auto* drive = new Drive{0, thread->mapU32("LastTagID", 1, &error, 0), thread->mapU32("LastStatusByte", 1, &error, 0),
                          thread->mapU32("ReadDataIsValid", 1, &error, 0)};
  {
    std::lock_guard<std::mutex> lock(mutex);
    drive->index = drives++;
  }
  record("registerDrive " + std::to_string(drive->index));
  if (lastConfig != nullptr && lastConfig->failRegistrationDrive == drive->index) {
    delete drive;
    return -1002;  // as the agent's own when its record cannot be allocated
  }
  return error != 0 ? error : thread->registerDriveData(drive);
}

int onTestStart(trelvane::DriveContext*, void* config, void* drive) {
  record("start " + driveName(drive));
  const unsigned int delayMs = static_cast<Config*>(config)->startDelayMs;
  if (delayMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  return static_cast<Config*>(config)->failStartDrive == static_cast<Drive*>(drive)->index
             ? static_cast<Config*>(config)->code
             : 0;
}

int onCommandComplete(trelvane::DriveContext* context, void* config, void* drivePointer) {
  const Drive& drive = *static_cast<Drive*>(drivePointer);
  char line[160];
  std::snprintf(line, sizeof line, "complete drive %u op %llu ticks %llu tag %u status %u read %u", drive.index,
                context->opCount, context->commandTicks, *drive.tag, *drive.status, *drive.isRead);
  record(line);
  const Config& settings = *static_cast<Config*>(config);
  return settings.failCommandDrive == drive.index && settings.failCommandOp == context->opCount ? settings.code : 0;
}

void onTestEnd(trelvane::DriveContext* context, void* config, void* drive, int testStatus) {
  record("end " + driveName(drive) + " ops " + std::to_string(context->opCount) + " status " +
         std::to_string(testStatus));
  // What the histogram agent logs of its report, and only that.
  if (context->opCount < 100) {
    context->eventLog->logf(trelvane::LOG_WARNING, "OpCount must be >= 100 to create the histogram.");
  } else if (!static_cast<Config*>(config)->reportWarning.empty()) {
    context->eventLog->logf(trelvane::LOG_WARNING, "%s", static_cast<Config*>(config)->reportWarning.c_str());
  } else if (testStatus == 0) {
    context->eventLog->logf(trelvane::LOG_INFO, "Histogram Output Logged To: %s",
                            static_cast<Config*>(config)->reportPath.c_str());
  }
  if (afterTestEnd != nullptr) afterTestEnd(static_cast<Drive*>(drive)->index);
}

void releaseDrive(void* drive) {
  record("releaseDrive " + std::to_string(static_cast<Drive*>(drive)->index));
  delete static_cast<Drive*>(drive);
}

void releaseConfig(void* config) {
  record("releaseConfig");
  if (lastConfig == config) lastConfig = nullptr;
  delete static_cast<Config*>(config);
}

const char* description() { return "records calls"; }

}  // namespace

extern "C" TRELVANE_EXPORT void setAfterTestEnd(void (*hook)(unsigned drive)) { afterTestEnd = hook; }

extern "C" TRELVANE_AGENT_API int initAgent(trelvane::AgentCallbacks* table) {
  record("initAgent");
  table->onTestStart = onTestStart;
  table->onTestEnd = onTestEnd;
  table->onCommandComplete = onCommandComplete;
  table->registerConfig = registerConfig;
  table->releaseConfig = releaseConfig;
  table->registerDrive = registerDrive;
  table->releaseDrive = releaseDrive;
  table->getDescription = description;
  return 0;
}

// Hands the record to the test and starts a new one.
extern "C" TRELVANE_EXPORT const char* takeRecordedCalls() {
  static std::string taken;
  std::lock_guard<std::mutex> lock(mutex);
  taken.swap(calls);
  calls.clear();
  drives = 0;
  return taken.c_str();
}
