#include "sim/command_sources/synthetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(PortableExp, AgreesWithTheLibraryToTheLastBits) {
  for (const double x : {-700.0, -20.5, -1.0, -0.3465, 0.0, 1e-9, 0.3466, 1.0, 2.302585092994046, 6.0, 50.25, 700.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(sim::portableExp(x) / std::exp(x), 1.0, 4e-16);
  }
  EXPECT_EQ(sim::portableExp(0.0), 1.0);
}

// These values are what every build must produce: a change here changes every synthetic file.
TEST(SyntheticSource, GivesTheSameCommandsForASeedEverywhere) {
  sim::SyntheticSource source(1, 0, sim::SyntheticShape{}, 70);
  const sim::SyntheticCommand expected[] = {
      {110353u, 0u, true},  {88054u, 0u, false}, {331824u, 0u, true},
      {278354u, 0u, false}, {182872u, 0u, true}, {363955u, 0u, true},
  };
  for (const sim::SyntheticCommand& want : expected) {
    const sim::SyntheticCommand got = source.next();
    EXPECT_EQ(got.latencyNs, want.latencyNs);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.isRead, want.isRead);
  }
}

TEST(SyntheticSource, GivesEachDriveItsOwnStream) {
  sim::SyntheticSource first(7, 0, sim::SyntheticShape{}, 50), second(7, 1, sim::SyntheticShape{}, 50);
  int same = 0;
  for (int i = 0; i < 100; ++i) same += first.next().latencyNs == second.next().latencyNs;
  EXPECT_LT(same, 5);
}

TEST(SyntheticSource, HoldsTheShapesBounds) {
  struct Case {
    const char* name;
    sim::SyntheticShape shape;
    unsigned readPercent;
  };
  const Case cases[] = {
      {"no spread: every body command takes the median", {123456, 0.0, 0, 0}, 100},
      {"every command long, failed and a write", {123456, 0.5, 1000000, 1000000}, 0},
      {"wide body", {200000, 4.0, 0, 0}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SyntheticSource source(99, 3, c.shape, c.readPercent);
    std::set<bool> directions;
    for (int i = 0; i < 2000; ++i) {
      const sim::SyntheticCommand command = source.next();
      directions.insert(command.isRead);
      if (c.shape.longPpm == 1000000) {
        EXPECT_GE(command.latencyNs, 2000000000u);
        EXPECT_LT(command.latencyNs, 5000000000u);
        EXPECT_NE(command.status, 0u);
        EXPECT_FALSE(command.isRead);
      } else if (c.shape.spread == 0.0) {
        EXPECT_EQ(command.latencyNs, c.shape.medianNs);
        EXPECT_EQ(command.status, 0u);
        EXPECT_TRUE(command.isRead);
      } else {
        // Twelve uniforms bound the deviate at six: e^(4 * 6) times the median at most.
        EXPECT_LE(command.latencyNs, static_cast<std::uint64_t>(200000 * std::exp(24.0)) + 1);
      }
    }
    if (c.readPercent == 50) {
      EXPECT_EQ(directions.size(), 2u);
    }
  }
}

}  // namespace
