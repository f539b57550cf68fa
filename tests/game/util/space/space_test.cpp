#include "game/util/space/space.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace game::util::space;

constexpr Tags kA = 1, kB = 2, kC = 4;

// The runner-sized box (5 x 7) centred on (10, 10): bottom edge at y 13.5,
// its two downward rays at x 8 and 12 (half a unit inside the corners).
Shape Runner() { return Shape::CentredRectangle({10, 10}, {5, 7}); }

struct Found {
  std::vector<Contact> contacts;
  Vec pushOut;
};

// The first hit of the runner moving by motion against one other shape.
std::optional<Found> FirstHit(const Shape& other, Vec motion) {
  Space s(100, 100, 10, 10);
  auto me = s.Add(Runner());
  auto o = s.Add(other);
  std::optional<Found> got;
  std::vector<ShapeID> others{o};
  s.LineTest(me, motion, others, RayOptions{}, [&](const LineHit& h) {
    got = Found{h.Contacts, h.PushOut};
    return false;
  });
  return got;
}

TEST(SpaceLineTest, GeometryTable) {
  struct Case {
    const char* name;
    Shape other;
    Vec motion;
    bool hit;
    Vec normal;      // of the first crossing
    double pushOut;  // length
  };
  const Case cases[] = {
      {"falling onto a block", Shape::Rectangle({0, 15}, {20, 3}), {0, 3}, true, {0, -1}, 1 + 1.5 - 0.01},
      {"ray ends exactly on the top edge", Shape::Rectangle({0, 15}, {20, 3}), {0, 1.5}, true, {0, -1}, 2.5 - 0.01},
      {"ray ends just short of the top edge", Shape::Rectangle({0, 15}, {20, 3}), {0, 1.49}, false, {}, 0},
      {"block lying between the two rays", Shape::Rectangle({9, 15}, {2, 3}), {0, 5}, false, {}, 0},
      {"block under one ray only", Shape::Rectangle({11.5, 15}, {1, 3}), {0, 5}, true, {0, -1}, 2.5 - 0.01},
      {"block beside the box", Shape::Rectangle({12.5, 5}, {3, 8}), {0, 5}, false, {}, 0},
      {"rising into a block from below", Shape::Rectangle({0, 2}, {20, 3}), {0, -3}, true, {0, 1}, 1 + 1.5 - 0.01},
      {"moving sideways into a wall", Shape::Rectangle({14, 0}, {3, 20}), {3, 0}, true, {-1, 0}, 1 + 1.5 - 0.01},
      {"counter-clockwise square: normal still outward",
       Shape::Polygon({0, 15}, {{0, 0}, {0, 3}, {20, 3}, {20, 0}}), {0, 3}, true, {0, -1}, 2.49},
      {"starting inside a block: the exit edge comes first", Shape::Rectangle({0, 11}, {20, 4}), {0, 3}, true,
       {0, 1}, 1 + 1.5 - 0.01},
      // A U open at the top: the ray at x 8 falls down the notch (x 7..9)
      // onto its floor at y 20, the ray at x 12 hits the right arm at 15.
      {"concave notch: nearest crossing wins",
       Shape::Polygon({0, 15}, {{0, 0}, {7, 0}, {7, 5}, {9, 5}, {9, 0}, {20, 0}, {20, 8}, {0, 8}}), {0, 10},
       true, {0, -1}, 2.5 - 0.01},
      {"concave notch under both rays: its floor",
       Shape::Polygon({0, 15}, {{0, 0}, {7, 0}, {7, 5}, {13, 5}, {13, 0}, {20, 0}, {20, 8}, {0, 8}}), {0, 10},
       true, {0, -1}, 7.5 - 0.01},
      // A diamond whose top vertex lies on the ray at x 12: both edges meet
      // there and face the ray alike, so it shows the hit at the vertex; the
      // lopsided cases below show which edge comes first.
      {"through a vertex", Shape::Polygon({12, 16}, {{0, 0}, {2, 2}, {0, 4}, {-2, 2}}), {0, 4}, true,
       Vec{1, -1}.Unit(), 1 + 2.5 - 0.01},
      // The same, lopsided, so the two edges at the vertex face the ray
      // differently: the flat one (normal (-1, -3)) faces it more than the
      // steep one (normal (4, -1)), whichever the points list first.
      {"through a vertex, flat edge listed last", Shape::Polygon({12, 16}, {{0, 0}, {1, 4}, {-3, 1}}), {0, 4}, true,
       Vec{-1, -3}.Unit(), 1 + 2.5 - 0.01},
      {"through a vertex, flat edge listed first", Shape::Polygon({12, 16}, {{-3, 1}, {0, 0}, {1, 4}}), {0, 4},
       true, Vec{-1, -3}.Unit(), 1 + 2.5 - 0.01},
      {"through a vertex, counter-clockwise", Shape::Polygon({12, 16}, {{1, 4}, {0, 0}, {-3, 1}}), {0, 4}, true,
       Vec{-1, -3}.Unit(), 1 + 2.5 - 0.01},
  };
  for (const auto& c : cases) {
    auto got = FirstHit(c.other, c.motion);
    ASSERT_EQ(got.has_value(), c.hit) << c.name;
    if (!got) continue;
    ASSERT_FALSE(got->contacts.empty()) << c.name;
    EXPECT_NEAR(got->contacts[0].Normal.x, c.normal.x, 1e-9) << c.name;
    EXPECT_NEAR(got->contacts[0].Normal.y, c.normal.y, 1e-9) << c.name;
    EXPECT_NEAR(got->pushOut.Length(), c.pushOut, 1e-9) << c.name;
  }
}

TEST(SpaceLineTest, HitsComeNearestFirstAndTheCallbackStops) {
  Space s(100, 100, 10, 10);
  auto me = s.Add(Runner());
  auto far = s.Add(Shape::Rectangle({0, 20}, {20, 2}));
  auto near = s.Add(Shape::Rectangle({0, 16}, {20, 2}));
  std::vector<ShapeID> others{far, near};
  std::vector<ShapeID> seen;
  s.LineTest(me, {0, 10}, others, RayOptions{}, [&](const LineHit& h) {
    seen.push_back(h.Other);
    return true;
  });
  // Two rays each cross both blocks.
  EXPECT_EQ(seen, (std::vector<ShapeID>{near, near, far, far}));
  seen.clear();
  s.LineTest(me, {0, 10}, others, RayOptions{}, [&](const LineHit& h) {
    seen.push_back(h.Other);
    return false;
  });
  EXPECT_EQ(seen, (std::vector<ShapeID>{near}));
}

TEST(SpaceLineTest, NoMotionCastsNoRays) {
  auto got = FirstHit(Shape::Rectangle({0, 13.5}, {20, 3}), {0, 0});
  EXPECT_FALSE(got);
}

TEST(SpaceLineTest, RayOptionsScaleThePixelMargins) {
  // At a phone scale of 4 the margins are a quarter of a unit.
  RayOptions o{0.5 / 4, 1.0 / 4, 0.01 / 4};
  Space s(100, 100, 10, 10);
  auto me = s.Add(Runner());
  auto block = s.Add(Shape::Rectangle({7.6, 15}, {0.5, 3}));  // under x 7.625 only
  std::vector<ShapeID> others{block};
  std::optional<double> len;
  s.LineTest(me, {0, 2}, others, o, [&](const LineHit& h) {
    len = h.PushOut.Length();
    return false;
  });
  ASSERT_TRUE(len);
  EXPECT_NEAR(*len, 0.25 + 1.5 - 0.0025, 1e-9);
}

TEST(SpaceNearby, CellsWidenedClampedAndFilteredInInsertionOrder) {
  Space s(160, 400, 40, 40);  // 4 x 10 cells
  EXPECT_EQ(s.Columns(), 4);
  EXPECT_EQ(s.Rows(), 10);
  EXPECT_EQ(s.GridWidth(), 160);
  auto add = [&](Shape sh, Tags t) {
    sh.AddTags(t);
    return s.Add(sh);
  };
  auto me = add(Shape::CentredRectangle({60, 200}, {5, 7}), kA);        // cell (1, 5)
  auto near = add(Shape::Rectangle({100, 230}, {3, 3}), kA);             // cell (2, 5)
  auto below = add(Shape::Rectangle({0, 300}, {3, 3}), kA);              // row 7
  auto wrongTag = add(Shape::Rectangle({61, 201}, {3, 3}), kB);
  auto farAway = add(Shape::Rectangle({2997, -9000}, {3, 3}), kA);       // far outside: filed at the border
  auto huge = add(Shape::Rectangle({-5000, -5000}, {10000, 10000}), kA | kC);
  EXPECT_EQ(s.Nearby(me, 0, kA), (std::vector<ShapeID>{huge}));
  EXPECT_EQ(s.Nearby(me, 1, kA), (std::vector<ShapeID>{near, huge}));
  EXPECT_EQ(s.Nearby(me, 2, kA), (std::vector<ShapeID>{near, below, huge}));
  EXPECT_EQ(s.Nearby(me, 5, kA), (std::vector<ShapeID>{near, below, farAway, huge}));
  EXPECT_EQ(s.Nearby(me, 5, kB), (std::vector<ShapeID>{wrongTag}));
  EXPECT_EQ(s.Nearby(me, 5, kC), (std::vector<ShapeID>{huge}));
  EXPECT_EQ(s.Nearby(me, 5, kA | kB).size(), 5u);
  // Moving refiles the shape, also to absurd places.
  s.SetPosition(below, {60, 210});
  EXPECT_EQ(s.Nearby(me, 0, kA), (std::vector<ShapeID>{below, huge}));
  s.SetPosition(below, {1e300, -1e300});
  EXPECT_EQ(s.Nearby(me, 0, kA), (std::vector<ShapeID>{huge}));
  s.SetPosition(below, {std::nan(""), 0});
  EXPECT_EQ(s.Nearby(me, 0, kA), (std::vector<ShapeID>{huge}));
}

TEST(SpaceOverlap, TranslationPushesOutNearestFirstAndTouchingDoesNotCount) {
  Space s(100, 100, 10, 10);
  auto me = s.Add(Shape::CentredRectangle({10, 10}, {5, 7}));        // x 7.5..12.5, y 6.5..13.5
  auto wall = s.Add(Shape::Rectangle({12, 0}, {3, 20}));            // overlaps by 0.5 on the right
  auto touching = s.Add(Shape::Rectangle({4.5, 0}, {3, 20}));       // right edge at 7.5: touches only
  auto farWall = s.Add(Shape::Rectangle({11.5, 13}, {30, 30}));     // corner overlap 1 x 0.5
  std::vector<ShapeID> others{farWall, touching, wall};
  std::vector<OverlapHit> got;
  s.OverlapTest(me, others, [&](const OverlapHit& h) {
    got.push_back(h);
    return true;
  });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Other, wall);
  EXPECT_NEAR(got[0].Translation.x, -0.5, 1e-9);
  EXPECT_NEAR(got[0].Translation.y, 0, 1e-9);
  EXPECT_EQ(got[1].Other, farWall);
  EXPECT_NEAR(got[1].Translation.x, 0, 1e-9);
  EXPECT_NEAR(got[1].Translation.y, -0.5, 1e-9);
  got.clear();
  s.OverlapTest(me, others, [&](const OverlapHit& h) {
    got.push_back(h);
    return false;
  });
  EXPECT_EQ(got.size(), 1u);
}

// The runner-sized box against one block that overlaps it, in every way one
// range can hold the other: the push-out is the least travel that leaves
// them apart, and after it they no longer overlap.
TEST(SpaceOverlap, PushOutLeavesTheShapesApartWhicheverRangeHoldsTheOther) {
  struct Case {
    const char* name;
    Bounds me, other;
    Vec want;
  };
  // The tall block spans y 0..100, so x is the way out unless said.
  const Case cases[] = {
      {"block on the right", {7.5, 40, 12.5, 47}, {12, 0, 15, 100}, {-0.5, 0}},
      {"block on the left", {7.5, 40, 12.5, 47}, {5, 0, 8, 100}, {0.5, 0}},
      {"runner inside, nearer the right", {7.5, 40, 12.5, 47}, {0, 0, 14, 100}, {6.5, 0}},
      {"runner inside, nearer the left", {7.5, 40, 12.5, 47}, {6, 0, 20, 100}, {-6.5, 0}},
      {"runner inside, sharing the left edge", {7.5, 40, 12.5, 47}, {7.5, 0, 20, 100}, {-5, 0}},
      {"runner wider than the block, off centre", {74, 40, 79, 47}, {75, 0, 77, 100}, {3, 0}},
      {"runner wider than the block, other side", {74, 40, 79, 47}, {76, 0, 78, 100}, {-3, 0}},
      // Rising under a 3-wide obstacle: 3.5 down beats 4 sideways.
      {"rising into a narrow block", {74, 40, 79, 47}, {75, 30, 78, 43.5}, {0, 3.5}},
      {"falling onto a narrow block", {74, 40, 79, 47}, {75, 43.5, 78, 60}, {0, -3.5}},
      {"block inside the runner", {74, 40, 79, 47}, {75, 42, 77, 46}, {3, 0}},
  };
  for (const auto& c : cases) {
    Space s(200, 200, 10, 10);
    auto me = s.Add(Shape::Rectangle({c.me.Left, c.me.Top}, {c.me.Width(), c.me.Height()}));
    auto o = s.Add(Shape::Rectangle({c.other.Left, c.other.Top}, {c.other.Width(), c.other.Height()}));
    std::vector<ShapeID> others{o};
    std::vector<OverlapHit> got;
    s.OverlapTest(me, others, [&](const OverlapHit& h) {
      got.push_back(h);
      return true;
    });
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_NEAR(got[0].Translation.x, c.want.x, 1e-9) << c.name;
    EXPECT_NEAR(got[0].Translation.y, c.want.y, 1e-9) << c.name;
    s.Move(me, got[0].Translation);
    int still = 0;
    s.OverlapTest(me, others, [&](const OverlapHit&) {
      ++still;
      return true;
    });
    EXPECT_EQ(still, 0) << c.name << ": still inside after the push-out";
  }

  // Centred on the block: either way out is as short; it must be taken whole.
  for (Bounds other : {Bounds{75, 0, 78, 100}, Bounds{0, 43, 200, 44}}) {
    Space s(200, 200, 10, 10);
    auto me = s.Add(Shape::Rectangle({74, 40}, {5, 7}));
    auto o = s.Add(Shape::Rectangle({other.Left, other.Top}, {other.Width(), other.Height()}));
    std::vector<ShapeID> others{o};
    std::optional<Vec> t;
    s.OverlapTest(me, others, [&](const OverlapHit& h) {
      t = h.Translation;
      return true;
    });
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->Length(), 4, 1e-9);
    s.Move(me, *t);
    int still = 0;
    s.OverlapTest(me, others, [&](const OverlapHit&) {
      ++still;
      return true;
    });
    EXPECT_EQ(still, 0);
  }

  // Touching along an edge or at a corner is no overlap.
  for (Bounds other : {Bounds{12.5, 0, 15, 100}, Bounds{0, 47, 20, 50}, Bounds{12.5, 47, 15, 50}}) {
    Space s(200, 200, 10, 10);
    auto me = s.Add(Shape::Rectangle({7.5, 40}, {5, 7}));
    auto o = s.Add(Shape::Rectangle({other.Left, other.Top}, {other.Width(), other.Height()}));
    std::vector<ShapeID> others{o};
    int n = 0;
    s.OverlapTest(me, others, [&](const OverlapHit&) {
      ++n;
      return true;
    });
    EXPECT_EQ(n, 0) << other.Left << " " << other.Top;
  }
  // Two triangles sharing a slanted edge: their boxes overlap, they touch.
  {
    Space s(200, 200, 10, 10);
    auto me = s.Add(Shape::Polygon({50, 50}, {{0, 0}, {4, 0}, {0, 4}}));
    auto o = s.Add(Shape::Polygon({50, 50}, {{4, 0}, {4, 4}, {0, 4}}));
    std::vector<ShapeID> others{o};
    int n = 0;
    s.OverlapTest(me, others, [&](const OverlapHit&) {
      ++n;
      return true;
    });
    EXPECT_EQ(n, 0) << "touching along a slanted edge";
  }
}

TEST(SpaceShape, RectangleCornersClockwiseFromTopLeftAndBoxes) {
  auto r = Shape::Rectangle({2, 4}, {6, 8});
  EXPECT_EQ(r.Position(), (Vec{5, 8}));
  EXPECT_EQ(r.Box(), (Bounds{2, 4, 8, 12}));
  ASSERT_EQ(r.Points().size(), 4u);
  EXPECT_EQ(r.WorldPoint(0), (Vec{2, 4}));
  EXPECT_EQ(r.WorldPoint(1), (Vec{8, 4}));
  EXPECT_EQ(r.WorldPoint(2), (Vec{8, 12}));
  EXPECT_EQ(r.WorldPoint(3), (Vec{2, 12}));
  EXPECT_EQ(r.Normal(0), (Vec{0, -1}));
  auto p = Shape::Polygon({10, 10}, {{-16, 0}, {32, 5}, {0, 20}});
  EXPECT_EQ(p.Box(), (Bounds{-6, 10, 42, 30}));
}

TEST(SpaceShape, BadIdsAreFaults) {
  Space s(10, 10, 5, 5);
  EXPECT_ANY_THROW(s.At(0));
  EXPECT_ANY_THROW(s.SetPosition(-1, {}));
  EXPECT_ANY_THROW(Space(10, 10, 0, 5));
}

}  // namespace
