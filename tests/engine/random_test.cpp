/*
 * Checks that reseeding the engine's shared generator replays the same sequence, and that both
 * draw functions stay inside their half-open ranges.
 */
#include "engine/random.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> Draw(int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    // Both kinds of draw alternate, so Draw(50) gives 100 values and a replay must match across
    // the mix.
    out.push_back(engine::random::Fraction());
    out.push_back(static_cast<double>(engine::random::Below(1000)));
  }
  return out;
}

TEST(RandomTest, SameSeedReplaysTheSameSequence) {
  engine::random::Seed(42);
  auto a = Draw(50);
  engine::random::Seed(42);
  auto b = Draw(50);
  EXPECT_EQ(a, b);
  engine::random::Seed(43);
  EXPECT_NE(a, Draw(50));
}

TEST(RandomTest, RangesHold) {
  engine::random::Seed(7);
  for (int i = 0; i < 10000; ++i) {
    double f = engine::random::Fraction();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
    auto v = engine::random::Below(3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
  }
  // Bounds that leave no range still answer 0.
  EXPECT_EQ(engine::random::Below(0), 0);
  EXPECT_EQ(engine::random::Below(-5), 0);
  EXPECT_EQ(engine::random::Below(1), 0);
}

}  // namespace
