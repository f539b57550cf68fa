/*
 * Checks the geometry of boxes, the random placement of candidate words and their drift from tick
 * to tick. Placement depends on three pieces of shared state: the chosen resolution, the loaded
 * resources and the seeded random source. The fixture sets the first two before each test, and a
 * test that needs repeatable boxes seeds the third itself. Expected centres are given in the
 * layout's own units and doubled, because the scale at 1920x1080 is 2.
 */
#include "game/layout/night/night.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/random.hpp"
#include "game/resource/resource.hpp"
#include "game/settings/settings.hpp"
#include "../tempconfig.hpp"

namespace {

using game::layout::night::Candidate;
using game::layout::night::FloatBox;
using game::layout::night::NewCandidates;

class NightBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    game::settings::Current().Resolution = "1920x1080";
    ASSERT_TRUE(game::resource::Load("en"));
  }
  // Built together with the fixture object, so it is in place before SetUp loads the resources.
  testing_support::TempConfig config{"en"};
};

// Contains includes the edges while Collide needs a real overlap, so two boxes may share a border.
// At x = 20 the box and its right neighbour touch without colliding; starting at 19.5 they overlap
// by half a unit and collide.
TEST(FloatBox, EdgesContainButOnlyAreasCollide) {
  const FloatBox a{10, 10, 20, 20};
  struct Case {
    FloatBox other;
    bool collide;
  };
  const std::vector<Case> cases = {
      {{20, 10, 30, 20}, false},  // touching on the right
      {{10, 20, 20, 30}, false},  // touching below
      {{19.5, 19.5, 30, 30}, true},
      {{0, 0, 100, 100}, true},   // around it
      {{15, 15, 15, 15}, true},   // a point strictly inside
      {{20, 15, 20, 15}, false},  // a point on the edge
      {{30, 30, 40, 40}, false},
  };
  for (const Case& c : cases) {
    // Asked in both directions, since the answer must not depend on which box is the receiver.
    EXPECT_EQ(a.Collide(c.other), c.collide) << c.other.Left << "," << c.other.Top;
    EXPECT_EQ(c.other.Collide(a), c.collide) << c.other.Left << "," << c.other.Top;
  }
  EXPECT_TRUE(a.Contains(10, 10));
  EXPECT_TRUE(a.Contains(20, 20));
  EXPECT_FALSE(a.Contains(21, 15));
  EXPECT_FALSE(a.Contains(15, 9));
}

TEST_F(NightBoxes, BoxesNeverOverlapAndStayOnScreen) {
  const std::vector<std::string> cakes = {"desk-up", "desk-down", "shop-around", "shop-up", "shop-down", "shore-up",
                                          "shore-down"};
  const std::vector<std::vector<game::scripter::night::Candidate>> lines = {
      {{"yes", true}, {"no", false}},
      {{"iranai", true}, {"sou", true}, {"no_good", false}},
      {{"thanks", true}},
      {{"yes", true}, {"nop", true}},
  };
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    // Seeded once for all pictures, lines and sizes of this round. A failing placement therefore
    // depends on the draws made before it, and repeating it takes the whole round up to that
    // point.
    engine::random::Seed(seed);
    for (const auto& cake : cakes) {
      for (const auto& line : lines) {
        for (int size : {1, 2}) {
          auto boxes = NewCandidates(cake, line, size);
          // The number of boxes follows the positions of the picture, not the number of words: one
          // word on a picture with three positions still gives three boxes.
          ASSERT_EQ(boxes.size(), game::resource::Night(cake).Candidate.Positions.size()) << cake;
          ASSERT_FALSE(game::layout::night::candidatesCollide(boxes)) << cake << " seed " << seed << " size " << size;
          for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& b = boxes[i].Box;
            ASSERT_GE(b.Left, 0) << cake << " seed " << seed;
            ASSERT_GE(b.Top, 0) << cake << " seed " << seed;
            ASSERT_LE(b.Right, 1920) << cake << " seed " << seed;
            ASSERT_LE(b.Bottom, 1080) << cake << " seed " << seed;
            // Words have a size; boxes past the words (and "nop", which has
            // no name) are points.
            const bool word = i < line.size() && line[i].ID != "nop";
            // For the line with "thanks" alone, box 0 must have a width and the later boxes must
            // have none.
            ASSERT_EQ(b.Width() > 0, word) << cake << " " << i;
          }
        }
      }
    }
  }
}

// The number of fractions drawn since the source was seeded with seed.
int DrawsSince(std::uint64_t seed) {
  // Takes one more value to mark where the source stands, then replays the sequence from the seed
  // until that value turns up; the k values before it are the draws made so far. The source is
  // left at another place, so a caller has to seed again before its next placement.
  const double next = engine::random::Fraction();
  engine::random::Seed(seed);
  for (int k = 0; k < 200; ++k) {
    if (engine::random::Fraction() == next) return k;
  }
  // Not found among the first 200 values, well past the 90 a placement may use. The caller's
  // checks reject -1, as it is neither a multiple of 9 nor at least 9.
  return -1;
}

TEST_F(NightBoxes, UpToTenPlacementsAndTheTenthWhenAllCollide) {
  // Long words in the largest size: most placements overlap.
  const std::vector<game::scripter::night::Candidate> line = {
      {"konnakoto", true}, {"q_sukinamono", true}, {"gomen_matta", true}};
  // Counts the seeds whose final placement still collides.
  int tenth = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    engine::random::Seed(seed);
    auto boxes = NewCandidates("desk-down", line, 4);
    const bool collide = game::layout::night::candidatesCollide(boxes);
    // Three draws a box, three boxes a placement.
    const int draws = DrawsSince(seed);
    // Placements are redrawn as a whole: 3 boxes with 3 draws each make 9, so ten attempts make
    // 90. A remainder would mean that an attempt was broken off part way.
    EXPECT_EQ(draws % 9, 0) << seed;
    EXPECT_GE(draws, 9) << seed;
    EXPECT_LE(draws, 90) << seed;
    if (collide) {
      // This holds in one direction: a colliding result must have used up all ten attempts, but 90
      // draws may also end in a tenth placement that fits.
      EXPECT_EQ(draws, 90) << seed;
      ++tenth;
    }
  }
  // Without at least one such seed the check inside the branch would never have run.
  EXPECT_GT(tenth, 0);
}

TEST_F(NightBoxes, APictureWithoutLayoutGivesNoBoxes) {
  EXPECT_TRUE(NewCandidates("nowhere", {{"yes", true}}, 2).empty());
}

TEST_F(NightBoxes, BoxesLieAroundTheirCentres) {
  engine::random::Seed(3);
  auto boxes = NewCandidates("desk-up", {{"yes", true}}, 2);
  ASSERT_EQ(boxes.size(), 3u);
  // desk-up: centres (230,350), (350,400), (290,470), 80 by 80, scale 2.
  const double centres[3][2] = {{230, 350}, {350, 400}, {290, 470}};
  for (int i = 0; i < 3; ++i) {
    // Half of the 80-unit range is 40 units, or 80 pixels at scale 2. The first centre, 230, lies
    // at pixel 460, so Cx may run from 380 to 540.
    EXPECT_LE(std::abs(boxes[i].Box.Cx() - 2 * centres[i][0]), 80.0) << i;
    EXPECT_LE(std::abs(boxes[i].Box.Cy() - 2 * centres[i][1]), 80.0) << i;
    EXPECT_GE(boxes[i].Radian(), 0);
    // The starting direction covers a full circle, with the upper end left out.
    EXPECT_LT(boxes[i].Radian(), 2 * testing_support::kPi);
  }
}

// Each box lies within half its picture's random range of its centre, on
// each axis by that axis's range: shore-up's is 80 wide and 60 high.
TEST_F(NightBoxes, TheRandomRangeIsItsOwnOnEachAxis) {
  engine::random::Seed(5);
  const double centres[3][2] = {{320, 360}, {160, 300}, {240, 440}};
  // Largest distances seen over 200 placements of three boxes, 600 samples for each axis.
  double farX = 0, farY = 0;  // day units
  for (int n = 0; n < 200; ++n) {
    auto boxes = NewCandidates("shore-up", {{"yes", true}}, 2);
    ASSERT_EQ(boxes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // Halving the pixel centre undoes the scale, so the distance can be compared with the range
      // directly.
      farX = std::max(farX, std::abs(boxes[i].Box.Cx() / 2 - centres[i][0]));
      farY = std::max(farY, std::abs(boxes[i].Box.Cy() / 2 - centres[i][1]));
    }
  }
  EXPECT_LE(farX, 40.0);
  // The lower limits show that each axis uses its whole range. With the height's 60 on the x axis,
  // no distance could pass 30. The fixed seed keeps these limits from failing by chance.
  EXPECT_GT(farX, 36.0);
  EXPECT_LE(farY, 30.0);
  EXPECT_GT(farY, 26.0);
}

TEST_F(NightBoxes, DriftTurnsEveryThreeTicksAndMovesAFixedStep) {
  struct Case {
    std::string resolution;
    double step;  // screen pixels a tick
  };
  // The step grows with the screen: 0.4 pixels at 720 lines, times 1.5 at 1080 and times 2 at
  // 1440.
  for (const Case& c : {Case{"1280x720", 0.4}, Case{"1920x1080", 0.6}, Case{"2560x1440", 0.8}}) {
    SCOPED_TRACE(c.resolution);
    game::settings::Current().Resolution = c.resolution;
    Candidate box(FloatBox{100, 100, 150, 120}, 0);
    std::vector<int> turns;
    for (int t = 1; t <= 10; ++t) {
      const double before = box.Radian();
      const FloatBox was = box.Box;
      box.Update(1);
      if (box.Radian() != before) {
        turns.push_back(t);
        // The plain difference works because the direction is not wrapped back to a full circle:
        // four turns of at least a quarter circle each bring it to 2 pi or more.
        const double turn = box.Radian() - before;
        // A turn lies between a quarter and three quarters of a circle, so the box does not keep
        // roughly to its old course.
        EXPECT_GE(turn, testing_support::kPi / 2);
        EXPECT_LT(turn, 3 * testing_support::kPi / 2);
      }
      // Measured along the direction of travel, so the length must hold on ticks with a turn as
      // well.
      EXPECT_NEAR(std::hypot(box.Box.Left - was.Left, box.Box.Top - was.Top), c.step, 1e-9);
      EXPECT_NEAR(box.Box.Width(), 50, 1e-9);
      EXPECT_NEAR(box.Box.Height(), 20, 1e-9);
    }
    EXPECT_EQ(turns, (std::vector<int>{1, 4, 7, 10}));
  }
  // Paused: nothing moves or turns.
  Candidate still(FloatBox{1, 2, 3, 4}, 1);
  still.Update(0);
  EXPECT_EQ(still.Box, (FloatBox{1, 2, 3, 4}));
  EXPECT_EQ(still.Radian(), 1);
  // Skipping: the same step, a turn on every update.
  game::settings::Current().Resolution = "1920x1080";
  Candidate fast(FloatBox{0, 0, 10, 10}, 0);
  for (int t = 0; t < 4; ++t) {
    const double before = fast.Radian();
    const FloatBox was = fast.Box;
    fast.Update(4);
    // Update(4) does not multiply the step: the distance stays at 0.6 pixels, as with Update(1).
    EXPECT_NE(fast.Radian(), before);
    EXPECT_NEAR(std::hypot(fast.Box.Left - was.Left, fast.Box.Top - was.Top), 0.6, 1e-9);
  }
}

}  // namespace
