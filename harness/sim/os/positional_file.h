// A file read at given offsets, by several threads at once, as the trace replay reads its trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class PositionalFile {
 public:
  enum class Kind { Regular, Directory, Other };

  PositionalFile() = default;
  ~PositionalFile();
  PositionalFile(const PositionalFile&) = delete;
  PositionalFile& operator=(const PositionalFile&) = delete;

  // Opens `path` for reading; false with `reason` the system's words.
  bool open(const std::string& path, std::string& reason);
  // What the opened file is, and its size; false with `reason` set.
  bool describe(Kind& kind, std::uint64_t& size, std::string& reason) const;
  // Reads `length` bytes at `offset`; false with `reason` set at an error, or left empty at an
  // early end of the file.
  bool readAt(char* buffer, std::size_t length, std::uint64_t offset, std::string& reason) const;

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace sim
