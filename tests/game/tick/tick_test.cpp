/*
 * Checks the tick counter that times game events, using small fixed counts and no engine set-up.
 * One-shot starts and periodic boundaries are judged against the last advance, so a jump of
 * several ticks still reports one it passed over. Spans and repeats hand their callback a counter
 * local to the window.
 */
#include "game/tick/tick.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::tick::State;
using game::tick::Tick;

// Once must call back before it returns, since the flag is a local captured by reference.
bool Fires(const Tick& t, std::int64_t start) {
  bool fired = false;
  t.Once(start, [&] { fired = true; });
  return fired;
}

TEST(Tick, OnceOnFreshAndAdvancedCounters) {
  Tick t;
  EXPECT_TRUE(Fires(t, 0));
  EXPECT_TRUE(Fires(t, 0));  // unadvanced: every call
  t.Advance(1);
  EXPECT_FALSE(Fires(t, 0));
  EXPECT_TRUE(Fires(t, 1));

  // The old count is excluded and the new one included, so consecutive advances cannot fire one
  // start twice.
  Tick big(4, 0, 0);
  big.Advance(3);  // 4 -> 7
  for (std::int64_t s : {5, 6, 7}) EXPECT_TRUE(Fires(big, s)) << s;
  for (std::int64_t s : {4, 8}) EXPECT_FALSE(Fires(big, s)) << s;
}

TEST(Tick, SpanLocalTimeAndChaining) {
  for (std::int64_t now = 8; now <= 16; ++now) {
    Tick t(now, 1, 0);
    std::vector<std::int64_t> local;
    std::int64_t dur = -1;
    Tick rest = t.Span(10, 5, [&](Tick in) {
      local.push_back(in.Elapsed());
      dur = in.Duration();
    });
    // The remainder counts from the span's end, even before the span begins: at 8 it is 8 - 15 =
    // -7.
    EXPECT_EQ(rest.Elapsed(), now - 15);
    EXPECT_EQ(rest.Duration(), 0);
    if (now >= 10 && now <= 14) {
      ASSERT_EQ(local.size(), 1u) << now;
      EXPECT_EQ(local[0], now - 10);
      EXPECT_EQ(dur, 5);
    } else {
      EXPECT_TRUE(local.empty()) << now;
    }
  }
  // a for 0..29, b for 30..89
  for (std::int64_t now : {0, 29, 30, 89, 90}) {
    Tick t(now, 1, 0);
    char which = '-';
    // The second start is relative to the first span's end.
    t.Span(0, 30, [&](Tick) { which = 'a'; }).Span(0, 60, [&](Tick) { which = 'b'; });
    EXPECT_EQ(which, now < 30 ? 'a' : now < 90 ? 'b' : '-') << now;
  }
  bool called = false;
  // A zero-length span covers no tick but still shifts the remainder: 7 - 3 = 4.
  EXPECT_EQ(Tick(7, 1, 0).Span(3, 0, [&](Tick) { called = true; }).Elapsed(), 4);
  EXPECT_FALSE(called);
}

TEST(Tick, EveryReportsLatestBoundaryOnce) {
  std::vector<std::int64_t> got;
  Tick t;
  t.Every(0, 30, [&](std::int64_t n) { got.push_back(n); });
  EXPECT_EQ(got, (std::vector<std::int64_t>{0}));
  got.clear();
  for (int i = 0; i < 60; ++i) {
    t.Advance(1);
    t.Every(0, 30, [&](std::int64_t n) { got.push_back(n); });
  }
  EXPECT_EQ(got, (std::vector<std::int64_t>{1, 2}));

  Tick s;
  got.clear();
  s.Advance(45);
  s.Every(0, 30, [&](std::int64_t n) { got.push_back(n); });
  // Going from 45 to 90 crosses 60 and 90; only the later, number 3, is reported.
  s.Advance(45);
  s.Every(0, 30, [&](std::int64_t n) { got.push_back(n); });
  EXPECT_EQ(got, (std::vector<std::int64_t>{1, 3}));

  EXPECT_THROW(Tick(5, 1, 0).Every(0, 0, [](std::int64_t) {}), engine::FaultError);
  EXPECT_THROW(Tick(5, 1, 0).Repeat(0, 0, [](std::int64_t, Tick) {}), engine::FaultError);
}

TEST(Tick, RepeatGivesPeriodAndLocalCounter) {
  std::int64_t n = -1;
  Tick local;
  // 13 = 2 * 6 + 1, hence period 2, local tick 1.
  Tick(13, 1, 0).Repeat(0, 6, [&](std::int64_t p, Tick in) {
    n = p;
    local = in;
  });
  EXPECT_EQ(n, 2);
  EXPECT_EQ(local.Elapsed(), 1);
  EXPECT_EQ(local.Duration(), 6);
}

TEST(Tick, ResetAndChange) {
  Tick t(10, 2, 6);
  t.Reset();
  EXPECT_EQ(t, Tick(0, 0, 6));  // duration stays

  State s("a");
  s.Advance(5);
  // Changing to the current state still restarts its count.
  s.Change("a");
  EXPECT_EQ(s.Elapsed(), 0);
  EXPECT_EQ(s.GetState(), "a");
}

}  // namespace
