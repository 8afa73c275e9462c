// A temporary file for a test to write into and read back, removed when it is closed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/unique_name.h"

// POSIX: std::tmpfile. Windows: a file named by this process in the temporary folder, opened to be
// deleted on close ("D"), since the C run-time's tmpfile picks its names in a way that test
// programs running at once have been seen to fail on (a null file now and then).
inline std::FILE* scratchFile() {
#if defined(_WIN32)
  const std::string path = (std::filesystem::temp_directory_path() / uniqueName("trelvane-scratch")).string();
  return std::fopen(path.c_str(), "w+bD");
#else
  return std::tmpfile();
#endif
}
