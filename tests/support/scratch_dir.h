// A folder of the test's own under the system's temporary folder, named so that no other test
// process uses it at the same time.
#pragma once

#include <filesystem>
#include <string>

#include "support/unique_name.h"

inline std::filesystem::path makeScratchDir(const std::string& stem) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / uniqueName(stem);
  std::filesystem::create_directories(dir);
  return dir;
}
