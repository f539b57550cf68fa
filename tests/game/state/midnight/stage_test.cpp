/*
 * Checks the stage data and the stages built from it: the two shipped blueprints, the decoder's
 * limits and error texts, then the geometry, scrolling, height and goal timer of a live stage.
 * Blueprints give heights upwards from the bottom edge while the space counts y downwards, so
 * expected boxes are the stage height less the blueprint's figure. The stage tests hold a Scale,
 * which sets the resolution and puts the old settings back when the test ends. Positions, scroll
 * and the goal timer are often set directly, so that a rule can be tried without playing up to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/random.hpp"
#include "game/state/midnight/rovezo_fixture.hpp"

namespace {

using namespace rovezo_test;

TEST(RovezoBlueprint, ShippedStagesHaveTheirFigures) {
  auto index = rs::LoadBlueprint("index");
  ASSERT_TRUE(index) << index.error().Message();
  EXPECT_EQ(index->Height, 184);
  ASSERT_EQ(index->Platforms.size(), 51u);
  // The title's ground has 51 blocks, 0 to 50, where the play stage has 50. Blocks are three units
  // wide, so the last one ends at x 153.
  for (int s = 0; s <= 50; ++s) {
    EXPECT_EQ(index->Platforms[std::size_t(s)].Segment, s);
    EXPECT_EQ(index->Platforms[std::size_t(s)].Top, 0);
    EXPECT_EQ(index->Platforms[std::size_t(s)].Bottom, 20);
  }
  EXPECT_TRUE(index->Obstacles.empty() && index->Flowers.empty() && index->Papers.empty());
  EXPECT_EQ(index->Oriha.Left, 999);
  EXPECT_EQ(index->Oriha.Top, 9999);

  auto normal = rs::LoadBlueprint("normal");
  ASSERT_TRUE(normal) << normal.error().Message();
  EXPECT_EQ(normal->Height, 1850);
  // The ground comes first in the list, so index 50 is the first of the 1229 other platforms; both
  // loops below depend on that order.
  ASSERT_EQ(normal->Platforms.size(), 50u + 1229u);
  for (int s = 0; s < 50; ++s) {
    const auto& g = normal->Platforms[std::size_t(s)];
    EXPECT_EQ(g.Segment, s);
    EXPECT_EQ(g.Top, 0);
    EXPECT_EQ(g.Bottom, 20);
  }
  // Starting values outside the expected ranges, so the first platform replaces them; a minimum
  // still at 99 would mean that the loop had read nothing.
  int minSeg = 99, maxSeg = -1, minThick = 99, maxThick = 0;
  for (std::size_t i = 50; i < normal->Platforms.size(); ++i) {
    const auto& p = normal->Platforms[i];
    minSeg = std::min(minSeg, p.Segment), maxSeg = std::max(maxSeg, p.Segment);
    minThick = std::min(minThick, p.Bottom - p.Top), maxThick = std::max(maxThick, p.Bottom - p.Top);
  }
  EXPECT_EQ(minSeg, 0);
  EXPECT_EQ(maxSeg, 50);
  EXPECT_EQ(minThick, 2);
  EXPECT_EQ(maxThick, 31);
  ASSERT_EQ(normal->Obstacles.size(), 30u);
  // Compares by segment alone and yields iterators to the leftmost and rightmost obstacle. They
  // may be dereferenced because the size was asserted to be 30.
  auto [lo, hi] = std::minmax_element(normal->Obstacles.begin(), normal->Obstacles.end(),
                                      [](const auto& a, const auto& b) { return a.Segment < b.Segment; });
  EXPECT_EQ(lo->Segment, 4);
  EXPECT_EQ(hi->Segment, 44);
  EXPECT_EQ(normal->Flowers.size(), 4u);
  EXPECT_EQ(normal->Papers.size(), 2u);
  EXPECT_EQ(normal->Oriha.Left, 6);
  EXPECT_EQ(normal->Oriha.Top, 1475);
}

TEST(RovezoBlueprint, BoxesAndLoadErrors) {
  // Top is the height of the lower edge and Bottom that of the upper one. Segment 4 gives x 12 to
  // 15, and in a stage of 100 the heights 10 and 25 become y 90 and 75.
  EXPECT_EQ((rs::BlueprintBlock{4, 10, 25}.ToBox(100)), (rs::Box{12, 75, 15, 90}));
  // An object stands on its Top: height 20 puts the box bottom at y 80, and a box 17 high then
  // begins at 63.
  EXPECT_EQ((rs::BlueprintObject{30, 20}.ToBox(100, 15, 17)), (rs::Box{30, 63, 45, 80}));

  auto missing = rs::LoadBlueprint("nothere");
  ASSERT_FALSE(missing);
  // rfind at position 0 tests for a prefix; the text after it is left open.
  EXPECT_EQ(missing.error().Message().rfind("failed to open nothere.json: ", 0), 0u) << missing.error().Message();
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));
  // In order: a text cut off early, a string where a number belongs, and a fraction where an
  // integer belongs.
  for (const char* bad : {"{", R"({"Height": "tall"})", R"({"Platforms": [{"Segment": 1.5}]})"}) {
    auto r = rs::DecodeBlueprint(bad, "bad");
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().Message().rfind("failed to decode bad.json: ", 0), 0u) << r.error().Message();
  }
  // Unknown keys are passed over, and an absent list stays empty.
  auto partial = rs::DecodeBlueprint(R"({"Height": 300, "Other": 1})", "partial");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->Height, 300);
  EXPECT_TRUE(partial->Platforms.empty());
}

TEST(RovezoBlueprint, ValuesAStageCannotHoldAreRefusedByFileAndField) {
  struct Case {
    const char* json;
    const char* field;  // named in the message; nullptr: accepted
  };
  // Pairs on both sides of a limit: heights 0 and 100000 pass, -1 and 100001 do not; segment 50
  // passes, 51 does not; an obstacle may reach the stage's height of 200 but not 201. The empty
  // block {} is accepted and still counted, so the refusal behind it names index 1.
  const Case cases[] = {
      {R"({"Height": -2147483648})", "stage.Height"},
      {R"({"Height": -1})", "stage.Height"},
      {R"({"Height": 100001})", "stage.Height"},
      {R"({"Height": 100000})", nullptr},
      {R"({"Height": 0})", nullptr},
      {R"({"Height": 200, "Platforms": [{"Segment": 2147483647, "Top": 0, "Bottom": 20}]})",
       "stage.Platforms[0].Segment"},
      {R"({"Height": 200, "Platforms": [{"Segment": 50, "Top": 0, "Bottom": 20}]})", nullptr},
      {R"({"Height": 200, "Platforms": [{"Segment": 51, "Top": 0, "Bottom": 20}]})", "stage.Platforms[0].Segment"},
      {R"({"Height": 200, "Platforms": [{"Segment": -1, "Top": 0, "Bottom": 20}]})", "stage.Platforms[0].Segment"},
      {R"({"Height": 200, "Platforms": [{}, {"Segment": 1, "Top": -5, "Bottom": 20}]})", "stage.Platforms[1].Top"},
      {R"({"Height": 200, "Obstacles": [{"Segment": 1, "Top": 0, "Bottom": 201}]})", "stage.Obstacles[0].Bottom"},
      {R"({"Height": 200, "Obstacles": [{"Segment": 1, "Top": 0, "Bottom": 200}]})", nullptr},
      {R"({"Height": 200, "Flowers": [{"Left": -2147483648, "Top": 0}]})", "stage.Flowers[0].Left"},
      {R"({"Height": 200, "Papers": [{"Left": 10, "Top": 2147483647}]})", "stage.Papers[0].Top"},
      {R"({"Height": 200, "Oriha": {"Left": 999, "Top": 9999}})", nullptr},  // far outside, as the title's
      {R"({"Height": 200, "Oriha": {"Left": 0, "Top": -1000001}})", "stage.Oriha.Top"},
      {R"({"Height": 200, "Platforms": [{"Segment": 1.5e300}]})", "stage.Platforms[0].Segment"},
  };
  for (const auto& c : cases) {
    auto r = rs::DecodeBlueprint(c.json, "stage");
    if (!c.field) {
      // The message is streamed only when the check fails, so error() is not called on a good
      // result.
      EXPECT_TRUE(r) << c.json << ": " << r.error().Message();
      continue;
    }
    ASSERT_FALSE(r) << c.json;
    const std::string msg = r.error().Message();
    EXPECT_EQ(msg.rfind("failed to decode stage.json: ", 0), 0u) << msg;
    // A colon or a space has to follow the name, so a longer field that merely begins the same
    // does not count.
    const bool named = msg.find(std::string(c.field) + ":") != std::string::npos ||
                       msg.find(std::string(c.field) + " ") != std::string::npos;
    EXPECT_TRUE(named) << c.json << ": " << msg;
  }
}

TEST(RovezoBlueprint, TheShippedStagesAreWithinTheLimits) {
  for (const char* name : {"index", "normal"}) {
    auto b = rs::LoadBlueprint(name);
    EXPECT_TRUE(b) << name << ": " << b.error().Message();
  }
}

TEST(RovezoStage, BuildsTheSpaceInInsertionOrder) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Obstacles.push_back({10, 20, 30});
  b.Flowers.push_back({60, 20});
  b.Papers.push_back({63, 100});  // centre 79: faces right
  b.Papers.push_back({64, 150});  // centre exactly 80: faces left
  b.Oriha = {6, 0};
  auto s = Make(b);
  const auto& shapes = s->Space.Shapes();
  // In order: 50 ground blocks, an obstacle, a flower, two papers, two shapes for Oriha and the
  // runner, 57 together. The indices below rest on this order.
  ASSERT_EQ(shapes.size(), 50u + 1 + 1 + 2 + 2 + 1);
  // The cells measure 40 units: 160 / 4 across and 400 / 10 down.
  EXPECT_EQ(s->Space.Columns(), 4);
  EXPECT_EQ(s->Space.Rows(), 10);
  EXPECT_EQ(s->Space.GridWidth(), 160);
  EXPECT_EQ(shapes[0].GetTags(), rs::TagPlatform);
  EXPECT_EQ(shapes[0].Box(), (sp::Bounds{0, 380, 3, 400}));
  EXPECT_EQ(shapes[50].GetTags(), rs::TagObstacle | rs::TagPlatform);
  // Segment 10 starts at x 30; heights 20 to 30 in a stage of 400 become y 380 and 370, so the
  // obstacle rests on the ground.
  EXPECT_EQ(shapes[50].Box(), (sp::Bounds{30, 370, 33, 380}));
  EXPECT_EQ(shapes[51].GetTags(), rs::TagFlower);
  EXPECT_EQ(shapes[51].Box(), (sp::Bounds{60, 363, 75, 380}));
  EXPECT_EQ(shapes[52].GetTags(), rs::TagDanger | rs::TagPaper);
  EXPECT_EQ(shapes[54].GetTags(), rs::TagOrihaHead);
  EXPECT_EQ(shapes[54].Position(), (sp::Vec{6, 67}));
  EXPECT_EQ(shapes[55].GetTags(), rs::TagDanger);
  EXPECT_EQ(shapes[56].GetTags(), rs::TagPlayer);
  // Position is the centre: the runner starts a third of the 184-unit view, about 61.3, above the
  // stage's bottom edge.
  EXPECT_EQ(shapes[56].Position(), (sp::Vec{75, 400 - 184.0 / 3}));
  EXPECT_EQ(shapes[56].Box().Width(), 5);
  EXPECT_EQ(shapes[56].Box().Height(), 7);

  ASSERT_EQ(s->PaperMap.size(), 2u);
  // A paper is looked up by its left and top edges. With 32 units of paper height the tops lie at
  // y 268 and 218.
  const auto& right = s->PaperMap.at(rs::PaperKey{63, 400 - 100 - 32});
  const auto& left = s->PaperMap.at(rs::PaperKey{64, 400 - 150 - 32});
  EXPECT_FALSE(right.IsFacingLeft);
  EXPECT_TRUE(left.IsFacingLeft);
  EXPECT_EQ(s->ScrollY, 400 - 184);
  EXPECT_TRUE(s->FlowerMap.has_value());
  EXPECT_FALSE(s->IsFrozen);
}

TEST(RovezoStage, TitleStageFitsOneViewAndNeverScrolls) {
  Scale scale;
  auto s = rs::newIndexStage();
  ASSERT_TRUE(s) << s.error().Message();
  auto& st = **s;
  EXPECT_TRUE(st.IsFrozen);
  EXPECT_FALSE(st.FlowerMap.has_value());
  // The stage is exactly as high as the view, 184 - 184 = 0, so there is nothing to scroll.
  EXPECT_EQ(st.ScrollY, 0);
  for (int i = 0; i < 300; ++i) {
    // Jump is asked for at ticks 0, 7, 14 and so on; the count below has to stay at 0 regardless.
    Step(st, i % 7 == 0);
    ASSERT_EQ(st.ScrollY, 0);
    ASSERT_FALSE(st.Player->Dead);
    ASSERT_EQ(st.Player->JumpCount, 0) << "the title runner never jumps";
  }
  EXPECT_TRUE(st.Player->OnGround);
}

TEST(RovezoStage, PlayStageStartsAtTheBottomAndScrollsInStepsOfThree) {
  Scale scale;
  auto s = rs::newNormalStage();
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ((*s)->ScrollY, 1666);
  EXPECT_EQ((*s)->Space.Columns(), 4);

  auto st = Make(Ground(1850));
  struct Case {
    int scroll;
    int below;  // runner centre below the view's top, units
    int want;
  };
  // The view rests while the runner's centre is 100 to 134 units below its top. At 135 the scroll
  // grows by 3, at 99 it shrinks by 3. The lower end is 1850 - 184 = 1666, which 1663 can still
  // reach. The upper end is -3: a step from 0 is allowed, a further one is not.
  const Case cases[] = {
      {1000, 134, 1000}, {1000, 135, 1003}, {1000, 100, 1000}, {1000, 99, 997},
      {1666, 200, 1666},  // never below the stage's bottom
      {1663, 200, 1666}, {0, 50, -3},     // one step past the top
      {-3, 50, -3},                       // and no further
  };
  for (const auto& c : cases) {
    st->ScrollY = c.scroll;
    // The half unit keeps the centre off the thresholds themselves, so 134 is tried as 134.5 and
    // 135 as 135.5.
    st->Space.SetPosition(st->Player->Object, {75, double(c.scroll + c.below) + 0.5});
    // Called alone, without a tick, so no fall moves the runner between placing and scrolling.
    st->updateScroll();
    EXPECT_EQ(st->ScrollY, c.want) << c.scroll << " " << c.below;
  }
}

TEST(RovezoStage, CentimeterCountsFourUnitsAboveTheGround) {
  Scale scale;
  auto s = Make(Ground(400));
  struct Case {
    double bottom;  // height of the runner's box bottom
    int want;
  };
  // Heights count from the top of the 20-unit ground: 3 above it gives 0 and 3.5 already 1, 7
  // gives 1 and 7.5 gives 2, and 360 / 4 is 90. Below the ground the result is negative and cut
  // towards zero: -10 / 4 gives -2.
  for (auto c : {Case{20.505, 0}, Case{23.0, 0}, Case{23.5, 1}, Case{27.0, 1}, Case{27.5, 2}, Case{380, 90},
                 Case{10, -2}}) {
    PlaceRunner(*s, 75, c.bottom);
    EXPECT_EQ(s->Centimeter(), c.want) << c.bottom;
  }
  PlaceRunner(*s, 75, 30);
  Settle(*s);
  EXPECT_EQ(s->Centimeter(), 0) << "standing on the ground";
}

TEST(RovezoStage, GoalTimerClearsOnceAt170) {
  Scale scale;
  auto s = Make(Ground(400));
  s->KilledOrihaTick.Change("1");
  int just = 0;
  // JustCleared holds in tick 170 alone and Cleared from then on; the 30 ticks after it would show
  // a second report.
  for (int i = 1; i <= 200; ++i) {
    Step(*s);
    if (s->JustCleared()) {
      ++just;
      EXPECT_EQ(i, 170);
    }
    EXPECT_EQ(s->Cleared(), i >= 170) << i;
  }
  EXPECT_EQ(just, 1);
  auto fresh = Make(Ground(400));
  Steps(*fresh, 200);
  EXPECT_FALSE(fresh->Cleared()) << "an unnamed goal timer never clears";
}

}  // namespace
