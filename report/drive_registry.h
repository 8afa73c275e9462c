// The drive records that the host registered and has not released, numbered 1, 2, 3 ... in the order
// of registration: a record takes the smallest number that no live record holds, and keeps it for its
// life, so that one host set-up numbers its drives the same way every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace histogram {

struct DriveTiming;

// Numbers the record and keeps it; its number, or 0 when the registry cannot grow.
std::uint32_t enrolDrive(DriveTiming* drive) noexcept;

// Forgets the record and frees its number; a record that was never numbered is ignored.
void withdrawDrive(DriveTiming* drive) noexcept;

// How many records are registered now.
std::size_t registeredDriveCount();

// Calls use once with every registered record in the order of their numbers, with the registry
// held: no record is released while it runs.
void withRegisteredDrives(const std::function<void(const std::vector<const DriveTiming*>&)>& use);

// Calls use with the registry held: what withRegisteredDrives reads of a record is changed here.
void withRegistryHeld(const std::function<void()>& use);

}  // namespace histogram
