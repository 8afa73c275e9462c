// The order of the drives' tests: every drive starts before any ends, and once the main thread
// allows it the drives end one at a time in drive order, so that a run's messages, and the drives
// table that each report rewrites, come in the same order every time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sim {

class TestPhases {
 public:
  explicit TestPhases(unsigned drives) : drives_(drives) {}
  void started() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return started_ >= drives_; });
  }
  // The drives that could not start never will: the others stop waiting for them.
  void startedOnly(unsigned drives) {
    std::lock_guard<std::mutex> lock(mutex_);
    drives_ = drives;
    changed_.notify_all();
  }
  void fed() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++fed_;
    changed_.notify_all();
  }
  void waitToEnd(unsigned drive) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return endsAllowed_ && ended_ == drive; });
  }
  void ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
    changed_.notify_all();
  }
  bool waitStarted(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return started_ >= drives_; });
  }
  bool waitFed(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return fed_ >= drives_; });
  }
  void allowEnds() {
    std::lock_guard<std::mutex> lock(mutex_);
    endsAllowed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned drives_;
  unsigned started_ = 0;
  unsigned fed_ = 0;
  unsigned ended_ = 0;
  bool endsAllowed_ = false;
};

}  // namespace sim
