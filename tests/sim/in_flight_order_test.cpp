#include "sim/command_sources/in_flight_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each step submits or completes a slot; after it the oldest in flight is `oldest` (-1: none).
struct Step {
  char what;  // 's' submitted, 'c' completed
  unsigned slot;
  int oldest;
};

TEST(InFlightOrder, TheOldestIsTheFirstSubmittedOfThoseStillInFlight) {
  struct Case {
    const char* name;
    unsigned slots;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"one slot again and again", 1, {{'s', 0, 0}, {'c', 0, -1}, {'s', 0, 0}, {'c', 0, -1}}},
      {"completed in submission order",
       3,
       {{'s', 2, 2}, {'s', 0, 2}, {'s', 1, 2}, {'c', 2, 0}, {'c', 0, 1}, {'c', 1, -1}}},
      {"the newest completes first",
       3,
       {{'s', 0, 0}, {'s', 1, 0}, {'s', 2, 0}, {'c', 2, 0}, {'c', 1, 0}, {'c', 0, -1}}},
      {"one in the middle completes",
       3,
       {{'s', 0, 0}, {'s', 1, 0}, {'s', 2, 0}, {'c', 1, 0}, {'c', 0, 2}, {'c', 2, -1}}},
      // A slot that completed and went again is the newest, behind one that has been in flight
      // all along.
      {"a slot reused behind a long one",
       2,
       {{'s', 0, 0},
        {'s', 1, 0},
        {'c', 1, 0},
        {'s', 1, 0},
        {'c', 1, 0},
        {'s', 1, 0},
        {'c', 0, 1},
        {'s', 0, 1},
        {'c', 1, 0}}},
      {"a completion of a slot not in flight changes nothing",
       3,
       {{'c', 1, -1}, {'s', 0, 0}, {'s', 2, 0}, {'c', 1, 0}, {'c', 0, 2}, {'c', 0, 2}, {'s', 0, 2}, {'c', 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::InFlightOrder order(c.slots);
    EXPECT_TRUE(order.empty());
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      const Step& step = c.steps[k];
      SCOPED_TRACE("step " + std::to_string(k + 1));
      if (step.what == 's') {
        order.submitted(step.slot);
      } else {
        order.completed(step.slot);
      }
      if (step.oldest < 0) {
        EXPECT_TRUE(order.empty());
      } else {
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.oldest(), static_cast<unsigned>(step.oldest));
      }
    }
  }
}

}  // namespace
