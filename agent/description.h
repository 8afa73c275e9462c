#pragma once

namespace histogram {

// The text the host shows for this agent; the same pointer for the module's whole life.
const char* getDescription() noexcept;

}  // namespace histogram
