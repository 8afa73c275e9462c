// What the C++ run-time that mingw-w64 links into the module keeps until the process ends, given
// back when the module is unloaded. libstdc++ sets aside a pool (about 73 KiB) at start-up for
// exceptions thrown when memory has run out, and frees it only on request: a host that loads the
// module for each test would lose that much at every unload.
#include <new>  // and with it the run-time's own definitions

#if defined(__GLIBCXX__)

namespace __gnu_cxx {
void __freeres() noexcept;  // libstdc++'s own: frees its emergency exception pool
}  // namespace __gnu_cxx

namespace histogram::platform {

namespace {

// Made when the module is loaded and destroyed when it is unloaded (or the process ends), after
// every callback of the host has returned, so no exception is in flight.
struct RunTimeRelease {
  RunTimeRelease() = default;
  RunTimeRelease(const RunTimeRelease&) = delete;
  RunTimeRelease& operator=(const RunTimeRelease&) = delete;
  ~RunTimeRelease() { __gnu_cxx::__freeres(); }
};

RunTimeRelease release;

}  // namespace

}  // namespace histogram::platform

#endif
