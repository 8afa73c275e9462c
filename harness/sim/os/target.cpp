#include "sim/os/target.h"

#include "sim/os/target_system.h"

namespace sim {

bool regionFits(const TargetSettings& settings, std::uint64_t size, std::string& error) {
  if (size >= settings.regionSize) return true;
  if (size < settings.blockSize) {
    error = "the target " + settings.path + " holds " + std::to_string(size) + " bytes, less than one block of " +
            std::to_string(settings.blockSize) + " bytes (--block-size); give a larger file, or a new one, which is " +
            "made at the region's size";
    return false;
  }
  error = "the target " + settings.path + " holds " + std::to_string(size) + " bytes, fewer than the region of " +
          std::to_string(settings.regionSize) + "; give a --region of at most " + std::to_string(size) +
          " or a new file";
  return false;
}

std::unique_ptr<Target> Target::open(const TargetSettings& settings, std::string& error, std::string& notes) {
  if (settings.path.empty()) {
    error = "--target needs a path";
    return nullptr;
  }
  bool device = false;
  bool created = false;
  if (!target_system::prepare(settings, device, created, error, notes)) return nullptr;
  bool direct = false;
  const std::intptr_t handle = target_system::openUnbuffered(settings, direct, error, notes);
  if (handle == target_system::kNoHandle) return nullptr;
  std::unique_ptr<Target> target(new Target(settings, handle, direct));
  std::uint64_t size = 0;
  if (!target_system::sizeOf(handle, device && !created, settings.path, size, error) ||
      !regionFits(settings, size, error)) {
    return nullptr;
  }
  if (direct && !target_system::keepDirectIfAllowed(settings, target->handle_, target->direct_, error, notes)) {
    return nullptr;
  }
  if (target->direct_) target_system::noteUnbuffered(settings, notes);
  return target;
}

}  // namespace sim
