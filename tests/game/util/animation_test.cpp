/*
 * Drives animations, slides, stepped fades and rectangle overlap with small hand-checked inputs
 * and compares the outcome with tables of expected values. The animation tests build their subject
 * through one helper that turns a list of lengths into frames, then advance it with Update,
 * SetCount, Next or RandomNext and read CurrentID. The slide test walks one effect forward through
 * rising tick counts, so its cases depend on their order.
 */
#include "game/util/animation.hpp"

#include <gtest/gtest.h>

#include "engine/random.hpp"

#include <set>

#include "engine/fault.hpp"

namespace {

using game::util::Animation;
using game::util::Frame;

// Order follows the list index, so the ids the tests expect can be read as positions in lengths.
Animation Make(std::vector<int> lengths, bool loop) {
  std::vector<Frame> frames;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    Frame f;
    f.filename = "f";
    f.Order = int(i);
    f.Length = lengths[i];
    frames.push_back(std::move(f));
  }
  return Animation::Make(std::move(frames), loop);
}

TEST(Animation, FrameAtTick) {
  struct Case {
    const char* name;
    std::vector<int> lengths;
    bool loop;
    // Frame on screen after each Update(1), and which updates returned true.
    std::vector<int> frames;
    // True marks the tick on which the frame changes. With lengths 3, 3 and 3 that is updates 3, 6
    // and 9, the last being the wrap to 0. The one-shot case returns false on update 6, since its
    // last frame stays.
    std::vector<bool> passed;
  } cases[] = {
      {"looping", {3, 3, 3}, true,
       {0, 0, 1, 1, 1, 2, 2, 2, 0, 0},
       {false, false, true, false, false, true, false, false, true, false}},
      {"one-shot holds the last", {3, 3}, false,
       {0, 0, 1, 1, 1, 1, 1},
       {false, false, true, false, false, false, false}},
  };
  for (const auto& c : cases) {
    Animation a = Make(c.lengths, c.loop);
    EXPECT_EQ(a.CurrentID(), 0) << c.name;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      // Update i+1 brings count to i+1.
      EXPECT_EQ(a.Update(1), c.passed[i]) << c.name << " count " << i + 1;
      EXPECT_EQ(a.CurrentID(), c.frames[i]) << c.name << " count " << i + 1;
    }
  }
}

TEST(Animation, OverOnlyAfterTheLastFrameHasShown) {
  Animation a = Make({3, 3}, false);
  std::vector<bool> over;
  for (int i = 0; i < 8; ++i) {
    a.Update(1);
    over.push_back(a.Over());
  }
  // Last frame from count 3, shown its length at count 6.
  EXPECT_EQ(over, (std::vector<bool>{false, false, false, false, false, true, true, true}));

  // A last frame of length 0 never finishes: after ten updates it is still on screen and Over
  // stays false.
  Animation zero = Make({3, 0}, false);
  for (int i = 0; i < 10; ++i) zero.Update(1);
  EXPECT_EQ(zero.CurrentID(), 1);
  EXPECT_FALSE(zero.Over());

  Animation loop = Make({1, 1}, true);
  for (int i = 0; i < 10; ++i) loop.Update(1);
  EXPECT_FALSE(loop.Over());
}

// A step of 5 is longer than a frame of 3, yet each call moves on by one frame only. Init must
// clear the count as well as the frame, or the Update(2) after it could reach 3 and return true.
TEST(Animation, BigStepsPassOneFramePerCall) {
  Animation a = Make({3, 3, 3}, true);
  EXPECT_TRUE(a.Update(5));
  EXPECT_EQ(a.CurrentID(), 1);
  EXPECT_TRUE(a.Update(5));
  EXPECT_EQ(a.CurrentID(), 2);
  a.Init();
  EXPECT_EQ(a.CurrentID(), 0);
  EXPECT_FALSE(a.Update(2));
}

TEST(Animation, SetCount) {
  Animation a = Make({2, 2, 2}, false);
  const int want[] = {0, 0, 1, 1, 2, 2};
  for (int c = 0; c < 6; ++c) {
    a.SetCount(c);
    EXPECT_EQ(a.CurrentID(), want[c]) << c;
  }
  // Count 3 shows frame 1. The lengths add up to 6, so counts 6 and 100 lie past the end and leave
  // that frame in place.
  a.SetCount(3);
  a.SetCount(6);
  EXPECT_EQ(a.CurrentID(), 1);
  a.SetCount(100);
  EXPECT_EQ(a.CurrentID(), 1);
}

TEST(Animation, NextWrapsAndRandomNextStaysInRange) {
  Animation a = Make({3, 3, 3}, false);
  std::vector<int> ids;
  // Next goes from frame 2 back to 0 even though this animation was made without looping.
  for (int i = 0; i < 4; ++i) a.Next(), ids.push_back(a.CurrentID());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 0, 1}));
  // RandomNext(2) moves on by 0 or 1 frames, wrapping: from any frame the
  // one two ahead is never reached in one step, and both steps occur.
  engine::random::Seed(7);
  std::set<int> steps;
  for (int i = 0; i < 200; ++i) {
    const int before = a.CurrentID();
    a.RandomNext(2);
    // Adding 3 keeps the difference from going negative: from frame 2 to 0 it gives (0 - 2 + 3) %
    // 3 = 1.
    const int step = (a.CurrentID() - before + 3) % 3;
    ASSERT_LT(step, 2) << "from " << before << " to " << a.CurrentID();
    steps.insert(step);
  }
  EXPECT_EQ(steps, (std::set<int>{0, 1}));
  EXPECT_THROW(a.RandomNext(0), engine::FaultError);
  EXPECT_THROW(Animation::Make({}, true), engine::FaultError);
}

TEST(SlideEffect, Offsets) {
  // Each entry is x, y and a number of ticks. The slide covers the way to the next entry in a
  // straight line, and the last entry is held for its own 10 ticks, so the effect is over at 130.
  // At tick 119 the movement is 180 * 119 / 120 = 178.5, cut to 178, which leaves -2.
  auto s = game::util::NewSlideEffect({{0, -180, 120}, {0, 0, 10}});
  struct Case {
    int count;
    std::pair<int, int> want;
    bool over;
  } cases[] = {
      {0, {0, -180}, false}, {60, {0, -90}, false}, {119, {0, -2}, false},
      {120, {0, 0}, false},  {129, {0, 0}, false},  {130, {0, 0}, true},
  };
  // Carried from case to case, so the counts in the table must not go down.
  int at = 0;
  for (const auto& c : cases) {
    while (at < c.count) {
      s.Update();
      ++at;
    }
    EXPECT_EQ(s.currentPosition(), c.want) << c.count;
    EXPECT_EQ(s.Over(), c.over) << c.count;
  }
  engine::DrawImageOptions o;
  o.geom.Translate(5, 5);
  s.Apply(o);
  EXPECT_DOUBLE_EQ(o.geom.ty, 5);
  s.Init();
  EXPECT_EQ(s.currentPosition(), (std::pair<int, int>{0, -180}));
  // Negative movement truncates toward zero.
  auto n = game::util::NewSlideEffect({{0, 0, 3}, {-10, 0, 0}});
  n.Update();
  EXPECT_EQ(n.currentPosition().first, -3);
  EXPECT_THROW(game::util::SlideEffect().currentPosition(), engine::FaultError);
}

TEST(Fades, SteppedAlpha) {
  using game::util::FadeInAlpha;
  using game::util::FadeOutAlpha;
  // Steps of 3 in 30 ticks give ten levels. The out column fits t / 3 rounded up: t = 4 gives two
  // tenths of 255, or 51. The in column fits t / 3 rounded down and taken from ten: t = 3 leaves
  // nine tenths, cut to 229. Fading in gives -1 from tick 30, while fading out stays at 255.
  struct Case {
    int t, out, in;
  } cases[] = {
      {-1, -1, -1}, {0, 0, 255},   {1, 25, 255},  {3, 25, 229},  {4, 51, 229},
      {25, 229, 51}, {27, 229, 25}, {28, 255, 25}, {29, 255, 25}, {30, 255, -1}, {500, 255, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FadeOutAlpha(c.t, 30, 3), c.out) << c.t;
    EXPECT_EQ(FadeInAlpha(c.t, 30, 3), c.in) << c.t;
  }
  EXPECT_EQ(FadeOutAlpha(90, 90, 3), 255);
  EXPECT_LE(FadeOutAlpha(89, 90, 3), 255);
}

TEST(Rectangles, Collision) {
  using game::util::IsRectCollided;
  using game::util::Rectangle;
  // Left and right come first here so that the vertical span can be left at 0 to 10; Rectangle
  // itself is filled in the order t, b, l, r.
  auto box = [](int l, int r, int t = 0, int b = 10) { return Rectangle{t, b, l, r}; };
  // Touching edges do not collide: a box ending at 10 and one starting at 10 are apart, while a
  // start at 9 overlaps.
  EXPECT_FALSE(IsRectCollided(box(0, 10), box(10, 20)));
  EXPECT_TRUE(IsRectCollided(box(0, 10), box(9, 19)));
  EXPECT_FALSE(IsRectCollided(box(0, 10, 0, 10), box(0, 10, 10, 20)));
  EXPECT_TRUE(IsRectCollided(box(0, 10), box(2, 4, 2, 4)));  // inside
}

}  // namespace
