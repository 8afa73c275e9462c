// A new folder of the test's own under the system's temporary folder, named so that no other test
// process uses it at the same time; never one that a run before left behind.
#pragma once

#include <filesystem>
#include <string>

#include "support/unique_name.h"

inline std::filesystem::path makeScratchDir(const std::string& stem) {
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path dir = temporary / uniqueName(stem);
    if (std::filesystem::create_directory(dir)) return dir;  // throws when it cannot be made
  }
}
