#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trelvane_report {

bool MappedFile::open(const std::string& path) {
  close();
  // Without waiting for a writer, should the name be a pipe's.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  bool opened = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (opened && status.st_size > 0) {
    // Read once from start to end: the system may read ahead far (from a disk) and drop the pages
    // behind. Its pages are mapped as they are first read, not at once (MAP_POPULATE), which would
    // hold up every other thread's mapping of its own drive's file meanwhile.
    void* mapping = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) madvise(mapping, static_cast<std::size_t>(status.st_size), MADV_SEQUENTIAL);
    opened = mapping != MAP_FAILED;
    if (opened) {
      mapping_ = mapping;
      data_ = static_cast<const char*>(mapping);
      size_ = static_cast<std::size_t>(status.st_size);
    }
  }
  ::close(fd);
  return opened;
}

void MappedFile::close() {
  if (mapping_ != nullptr) munmap(mapping_, size_);
  mapping_ = nullptr;
  data_ = "";
  size_ = 0;
}

}  // namespace trelvane_report
