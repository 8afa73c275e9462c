// The steps of opening a target that each system takes its own way (target_posix.cpp,
// target_win32.cpp), in the order Target::open (target.cpp) takes them on both.
#pragma once

#include <cstdint>
#include <string>

#include "sim/os/target.h"

namespace sim::target_system {

// No file descriptor, and no Windows handle (INVALID_HANDLE_VALUE).
constexpr std::intptr_t kNoHandle = -1;

// A missing file is created and an empty one filled to the region's size; a folder, a device
// that writes are not allowed on, or anything else that is no file is refused. `device` says the
// target is a device, `created` that the run made the file.
bool prepare(const TargetSettings& settings, bool& device, bool& created, std::string& error, std::string& notes);

// The target's handle, unbuffered where the file system allows it (`direct`); kNoHandle with
// `error` set.
std::intptr_t openUnbuffered(const TargetSettings& settings, bool& direct, std::string& error, std::string& notes);

// The target's size: the device's own for a device, the file's otherwise.
bool sizeOf(std::intptr_t handle, bool device, const std::string& path, std::uint64_t& size, std::string& error);

// Unbuffered I/O also needs the block size to be a multiple of the device's sector: one read
// tries it, and the target is opened buffered again (`handle`, `direct`) when it is refused.
// False with `error` set when that fails.
bool keepDirectIfAllowed(const TargetSettings& settings, std::intptr_t& handle, bool& direct, std::string& error,
                         std::string& notes);

// What a person should know of a target opened unbuffered that the system does not say.
void noteUnbuffered(const TargetSettings& settings, std::string& notes);

}  // namespace sim::target_system
