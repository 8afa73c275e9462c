// What a folder holds, name by name, with a checksum of each file's bytes: what a refused run
// must leave as it found.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>

#include "file_text.h"

// Every name under `dir`: a file as its size and a hash of its bytes, a symbolic link as what it
// names (dangling or not), anything else as what it is.
inline std::map<std::string, std::string> folderContents(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    std::error_code ignored;
    if (entry.is_symlink(ignored)) {
      contents[entry.path().string()] = "link to " + fs::read_symlink(entry.path(), ignored).string();
      continue;
    }
    if (!entry.is_regular_file(ignored)) {
      contents[entry.path().string()] = "(not a file)";
      continue;
    }
    const std::string bytes = fileText(entry.path());
    contents[entry.path().string()] =
        std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
  }
  return contents;
}
