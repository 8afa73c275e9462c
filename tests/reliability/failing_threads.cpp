/*
 * Takes the place of pthread_create for callers in this process: while an error is armed, a call
 * is counted and returns that error; otherwise it passes to the C library's own.
 */
#include "failing_threads.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace failing_threads {

namespace {

std::atomic<int> armedError{0};
std::atomic<int> refusals{0};

}  // namespace

void arm(int error) {
  refusals = 0;
  armedError = error;
}

void disarm() { armedError = 0; }

int refused() { return refusals; }

}  // namespace failing_threads

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // RTLD_NEXT looks past this definition; finding it again would recurse without end.
  static const auto realCreate = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  const int error = failing_threads::armedError;
  if (error != 0) {
    ++failing_threads::refusals;
    return error;
  }
  return realCreate(thread, attributes, start, argument);
}
