// A file's bytes mapped read-only into memory: a report's files are read where the system keeps
// them, without a copy (an hour's histogram log is 42 MB, a lab of 1,000 drives 42 GB).
#pragma once

#include <cstddef>
#include <string>

namespace trelvane_report {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the file at `path` (UTF-8) in place of what was mapped; false when it cannot be read: it
  // is missing, or no regular file (a folder, a pipe or a device, which could hold a read up for
  // ever), or the system refuses it.
  bool open(const std::string& path);
  void close();

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const char* data_ = "";
  std::size_t size_ = 0;
  void* mapping_ = nullptr;  // what the system mapped, none for an empty file
};

}  // namespace trelvane_report
