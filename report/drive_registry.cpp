#include "drive_registry.h"

#include <mutex>
#include <vector>

#include "capture/drive_timing.h"
#include "platform/lock.h"

namespace histogram {

namespace {

struct Registry {
  platform::Lock lock;
  std::vector<DriveTiming*> byNumber;  // entry n - 1 holds drive n, or null when n is free
  std::size_t count = 0;
};

// Made when the module is loaded, before any callback: no guard at first use.
Registry instance;

Registry& registry() { return instance; }

}  // namespace

std::uint32_t enrolDrive(DriveTiming* drive) noexcept {
  Registry& r = registry();
  const std::lock_guard<platform::Lock> held(r.lock);
  std::size_t free = 0;
  while (free < r.byNumber.size() && r.byNumber[free] != nullptr) ++free;
  if (free == r.byNumber.size()) {
    try {
      r.byNumber.push_back(nullptr);
    } catch (...) {
      return 0;
    }
  }
  r.byNumber[free] = drive;
  ++r.count;
  drive->driveNumber = static_cast<std::uint32_t>(free + 1);
  return drive->driveNumber;
}

void withdrawDrive(DriveTiming* drive) noexcept {
  Registry& r = registry();
  const std::lock_guard<platform::Lock> held(r.lock);
  const std::size_t index = drive->driveNumber - std::size_t{1};
  if (drive->driveNumber == 0 || index >= r.byNumber.size() || r.byNumber[index] != drive) return;
  r.byNumber[index] = nullptr;
  --r.count;
  drive->driveNumber = 0;
  // A host that has released every drive holds nothing of the agent's any more.
  if (r.count == 0) std::vector<DriveTiming*>().swap(r.byNumber);
}

std::size_t registeredDriveCount() {
  Registry& r = registry();
  const std::lock_guard<platform::Lock> held(r.lock);
  return r.count;
}

void withRegisteredDrives(const std::function<void(const std::vector<const DriveTiming*>&)>& use) {
  Registry& r = registry();
  const std::lock_guard<platform::Lock> held(r.lock);
  std::vector<const DriveTiming*> drives;
  drives.reserve(r.count);
  for (const DriveTiming* drive : r.byNumber) {
    if (drive != nullptr) drives.push_back(drive);
  }
  use(drives);
}

void withRegistryHeld(const std::function<void()>& use) {
  Registry& r = registry();
  const std::lock_guard<platform::Lock> held(r.lock);
  use();
}

}  // namespace histogram
