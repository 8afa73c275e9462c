#include "sim/os/target.h"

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

}  // namespace sim
