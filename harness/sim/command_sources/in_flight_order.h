// The commands of a drive's queue in flight, in the order they were submitted, so that the oldest
// of them is known at once whatever order they complete in: a list linked through the slots,
// made once, that a submission and a completion change without allocating.
#pragma once

#include <vector>

namespace sim {

class InFlightOrder {
 public:
  explicit InFlightOrder(unsigned slots) : links_(slots) {}
  // The command in `slot` (below the slots, not in flight) was submitted: it is the newest.
  void submitted(unsigned slot) {
    Link& link = links_[slot];
    link.inFlight = true;
    link.older = newest_;
    link.newer = kNone;
    if (newest_ != kNone) links_[newest_].newer = slot;
    newest_ = slot;
    if (oldest_ == kNone) oldest_ = slot;
  }
  // The command in `slot` completed; nothing when it was not in flight.
  void completed(unsigned slot) {
    Link& link = links_[slot];
    if (!link.inFlight) return;
    link.inFlight = false;
    if (link.older != kNone) links_[link.older].newer = link.newer;
    if (link.newer != kNone) links_[link.newer].older = link.older;
    if (oldest_ == slot) oldest_ = link.newer;
    if (newest_ == slot) newest_ = link.older;
  }
  bool empty() const { return oldest_ == kNone; }
  // The slot of the oldest command in flight; only when not empty().
  unsigned oldest() const { return oldest_; }

 private:
  static constexpr unsigned kNone = ~0u;
  struct Link {
    unsigned older = kNone;
    unsigned newer = kNone;
    bool inFlight = false;
  };
  std::vector<Link> links_;
  unsigned oldest_ = kNone;
  unsigned newest_ = kNone;
};

}  // namespace sim
