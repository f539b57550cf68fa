/*
 * Drives the runner's movement tick by tick on small hand-built stages, and on the shipped stage
 * with random presses, then compares position, speed and flags with worked values. Heights count
 * up from the bottom of a 400-unit stage while boxes and YSpeed use y downwards, so height 333 is
 * stage y 67 and a negative YSpeed rises. A tick adds 1 to YSpeed, so tests that need a given
 * speed set one less beforehand. Obstacle push-out comes before the tick's move, which is why some
 * checks subtract Movement.x and YSpeed from the box to recover the place it left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/random.hpp"

#include "game/state/midnight/rovezo_fixture.hpp"

namespace {

using namespace rovezo_test;

TEST(RovezoPlayer, LandingAtTheDeadlySpeedKillsAndJustUnderItDoesNot) {
  struct Case {
    const char* resolution;
    double speed;  // after this tick's gravity
    bool dies;
  };
  const Case cases[] = {
      {"1280x720", 13, false}, {"1280x720", 14, true}, {"1920x1080", 13, false},
      {"2560x1440", 14, true}, {"1280x720", 40, true},  // a long fall still meets the ground
  };
  for (const auto& c : cases) {
    Scale scale(c.resolution);
    auto s = Make(Ground(400));
    // The start height grows with the speed so that contact falls in the very first tick. At speed
    // 13 the bottom starts at 32 and a probe of 14 reaches down to 18, past the ground's top at
    // 20.
    PlaceRunner(*s, 75, 20 + c.speed - 1);  // the probe (speed + 1) reaches the ground
    s->Player->YSpeed = c.speed - 1;
    // Asked before the tick, so gravity is not yet in: the speed 14 case still holds 13 here and
    // is not dropping, yet dies in the step that follows.
    EXPECT_EQ(s->Player->IsDropping(), c.speed - 1 > 13.9) << c.speed;
    Step(*s);
    const auto& p = *s->Player;
    EXPECT_EQ(p.Dead, c.dies) << c.resolution << " " << c.speed;
    EXPECT_EQ(s->FXTick.GetState(), c.dies ? "rovezo_collide" : "") << c.speed;
    EXPECT_TRUE(p.OnGround);
    EXPECT_EQ(p.YSpeed, 0);
    // Rests one unit less 0.99 pixel above the ground.
    const double px = 1.0 / game::constant::pixel::CellphoneScale();
    // At 1280x720 a unit is two pixels, so this is 21 - 0.495 = 20.505, the resting height other
    // tests here rely on.
    EXPECT_NEAR(BottomHeight(*s), 20 + 1 - 0.99 * px, 1e-9) << c.resolution;
  }
}

// Landing works out the resting height anew in each tick, so a rounding slip would show as drift.
// The runner keeps running meanwhile: 100 ticks of 2 units exceed the 150-unit width, so turns at
// the side edges are covered too.
TEST(RovezoPlayer, StandingStillLandsEveryTickAtTheSameHeight) {
  Scale scale;
  auto s = Make(Ground(400));
  Settle(*s);
  const double h = BottomHeight(*s);
  for (int i = 0; i < 100; ++i) {
    Step(*s);
    ASSERT_TRUE(s->Player->OnGround);
    ASSERT_NEAR(BottomHeight(*s), h, 1e-9);
  }
}

TEST(RovezoPlayer, TwoJumpsPerFlightAndTheirHeights) {
  Scale scale;
  auto s = Make(Ground(400));
  Settle(*s);
  const double ground = BottomHeight(*s);
  auto peak = [&](rs::Stage& st, int ticks) {
    double best = BottomHeight(st);
    for (int i = 0; i < ticks; ++i) {
      Step(st);
      best = std::max(best, BottomHeight(st));
    }
    return best;
  };
  {
    // Each block plays on its own copy of the settled stage, so the jumps of one case do not count
    // in the next.
    auto one = std::make_shared<rs::Stage>(*s);
    Step(*one, true);
    EXPECT_EQ(one->Player->JumpCount, 1);
    EXPECT_EQ(one->Player->YSpeed, -8);
    EXPECT_EQ(one->FXTick.GetState(), "rovezo_jump");
    // The jump's tick already moves 8 units and the following ones 7 down to 1, which sums to 36.
    EXPECT_NEAR(peak(*one, 30) - ground, 36, 1e-9);
    EXPECT_EQ(one->Player->JumpCount, 0) << "landing gives the jumps back";
  }
  {
    auto two = std::make_shared<rs::Stage>(*s);
    Step(*two, true);
    Steps(*two, 7);  // speeds -7 .. -1
    // Gravity has brought the speed to 0 here, and the second jump sets it to -8 again instead of
    // adding to it, so the full 36 units come on top of the first 36.
    Step(*two, true);  // at the apex
    EXPECT_EQ(two->Player->JumpCount, 2);
    EXPECT_NEAR(peak(*two, 40) - ground, 72, 1e-9);
  }
  {
    auto three = std::make_shared<rs::Stage>(*s);
    Step(*three, true);
    Step(*three, true);
    Step(*three, true);  // refused
    EXPECT_EQ(three->Player->JumpCount, 2);
    // The second jump left -8; the refused press changes nothing, so only gravity acts and gives
    // -7.
    EXPECT_EQ(three->Player->YSpeed, -7);
  }
}

TEST(RovezoPlayer, RunningOffAnEdgeLeavesTwoAirJumps) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  // A segment is 3 units wide, so these ten form one platform over x 60..90 with its top at height
  // 100.
  for (int seg = 20; seg < 30; ++seg) b.Platforms.push_back({seg, 90, 100});
  auto s = Make(b);
  PlaceRunner(*s, 75, 101);
  Settle(*s);
  ASSERT_NEAR(BottomHeight(*s), 100.505, 1e-9);
  while (s->Player->OnGround) Step(*s);
  // Falling off the edge uses up no jump, so two of the three presses below count and the third is
  // refused.
  EXPECT_EQ(s->Player->JumpCount, 0);
  Step(*s, true);
  Step(*s, true);
  Step(*s, true);
  EXPECT_EQ(s->Player->JumpCount, 2);
}

TEST(RovezoPlayer, APressInTheLandingTickAfterTwoJumpsIsRefused) {
  Scale scale;
  auto s = Make(Ground(400));
  Settle(*s);
  Step(*s, true);
  Step(*s, true);
  // Find the landing tick on a copy.
  auto probe = std::make_shared<rs::Stage>(*s);
  // n counts the ticks up to and including the landing, so n - 1 steps leave the real stage one
  // tick short of it and the next press falls exactly in the landing tick.
  int n = 0;
  while (!probe->Player->OnGround) {
    Step(*probe);
    ++n;
  }
  Steps(*s, n - 1);
  ASSERT_FALSE(s->Player->OnGround);
  Step(*s, true);
  EXPECT_TRUE(s->Player->OnGround);
  // The press is judged while the count is still 2, and the landing resets it to 0 afterwards.
  // Were the reset first, the press would start a new jump and leave a speed of -8.
  EXPECT_EQ(s->Player->JumpCount, 0);
  EXPECT_EQ(s->Player->YSpeed, 0);
  EXPECT_GT(s->FXTick.Elapsed(), 0) << "no sound asked for in this tick";
}

TEST(RovezoPlayer, TurnsAtTheSideEdgesFromTheNextTick) {
  Scale scale;
  auto s = Make(Ground(400));
  PlaceRunner(*s, 147.5, 20.505);  // right edge at 150
  const double x0 = Runner(*s).Position().x;
  Step(*s);
  EXPECT_TRUE(s->Player->IsFacingLeft);
  EXPECT_NEAR(Runner(*s).Position().x, x0 + 2, 1e-9) << "this tick's step is already made";
  Step(*s);
  // The turn takes effect one tick late: 2 units right, then 2 back, which ends at the starting x.
  EXPECT_NEAR(Runner(*s).Position().x, x0, 1e-9);
  PlaceRunner(*s, 2.5, 20.505);  // left edge at 0
  Step(*s);
  EXPECT_FALSE(s->Player->IsFacingLeft);
}

TEST(RovezoPlayer, ObstaclesPushOutAndTurnTheRunner) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Obstacles.push_back({30, 20, 40});  // x 90..93
  auto s = Make(b);
  PlaceRunner(*s, 80, 21);
  Settle(*s);
  bool turned = false;
  // Twenty ticks cover at most 40 units, too few to get from x 80 to the side edge at 150, so a
  // turn in this loop comes from the obstacle.
  for (int i = 0; i < 20 && !turned; ++i) {
    Step(*s);
    turned = s->Player->IsFacingLeft;
  }
  ASSERT_TRUE(turned);
  EXPECT_LE(Runner(*s).Box().Right, 90 + 1e-9);
  EXPECT_FALSE(s->Player->Dead);
}

TEST(RovezoPlayer, JumpingUpIntoANarrowObstacleTurnsOnceAndEndsOutsideIt) {
  // The runner (x 74..79) wider than the 3-unit obstacle (75..78) above it:
  // moving it by the obstacle's width would leave it inside.
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Obstacles.push_back({25, 40, 46});  // x 75..78, stage y 354..360
  auto s = Make(b);
  PlaceRunner(*s, 74.5, 32);  // top at stage y 361; the jump's tick ends at x 74..79
  // Set by hand because settling would let the runner fall from height 32 to the ground, away from
  // the block.
  s->Player->OnGround = true;
  s->Player->IsFacingLeft = false;
  Step(*s, true);  // rises 8 units into the block
  int turns = 0;
  // Read after the jump's tick, so the loop counts only turns made from the overlapping position.
  // Twelve ticks are too few to reach a side edge and add a turn there.
  bool wasLeft = s->Player->IsFacingLeft;
  for (int i = 0; i < 12; ++i) {
    const double x = Runner(*s).Position().x;
    Step(*s);
    const auto box = Runner(*s).Box();
    if (s->Player->IsFacingLeft != wasLeft) ++turns;
    wasLeft = s->Player->IsFacingLeft;
    // Where the push-out left it, before this tick's move.
    const double top = box.Top - s->Player->YSpeed;
    const double left = box.Left - s->Player->Movement.x;
    // The runner is 5 wide and 7 high. The 1e-9 margins let it touch the block's edge without
    // counting as inside.
    const bool inside = top < 360 - 1e-9 && top + 7 > 354 + 1e-9 && left < 78 - 1e-9 && left + 5 > 75 + 1e-9;
    EXPECT_FALSE(inside) << "tick " << i << " x " << x;
  }
  EXPECT_EQ(turns, 1);
}

// Random play on the shipped stage: wherever an obstacle turned the runner,
// the push-out left it outside every obstacle.
TEST(RovezoPlayer, RandomRunsOnTheShippedStageNeverRestInsideAnObstacle) {
  Scale scale;
  auto base = rs::newNormalStage();
  ASSERT_TRUE(base) << base.error().Message();
  std::vector<sp::Bounds> obstacles;
  for (const auto& sh : (*base)->Space.Shapes()) {
    if (sh.Has(rs::TagObstacle)) obstacles.push_back(sh.Box());
  }
  ASSERT_FALSE(obstacles.empty());
  // Fixed seeds here and per run make a failure repeatable by its run and tick numbers.
  std::mt19937 rng(30);
  int contacts = 0;
  for (int run = 0; run < 120; ++run) {
    rs::Stage s = **base;
    engine::random::Seed(std::uint64_t(run));
    for (int i = 0; i < 1200; ++i) {
      const bool wasLeft = s.Player->IsFacingLeft;
      ASSERT_TRUE(s.update(rs::Controls{rng() % 10 == 0, false}));
      const auto& p = *s.Player;
      if (p.Dead || !s.KilledOrihaTick.GetState().empty()) break;
      // This tick's step as the runner set out: reversed only by obstacles.
      if (p.Movement.x == (wasLeft ? -rs::RUN_SPEED : rs::RUN_SPEED)) continue;
      ++contacts;
      auto b = s.Space.At(p.Object).Box();
      b.Left -= p.Movement.x, b.Right -= p.Movement.x;
      b.Top -= p.YSpeed, b.Bottom -= p.YSpeed;
      for (const auto& o : obstacles) {
        const double w = std::min(b.Right, o.Right) - std::max(b.Left, o.Left);
        const double h = std::min(b.Bottom, o.Bottom) - std::max(b.Top, o.Top);
        ASSERT_FALSE(w > 1e-9 && h > 1e-9) << "run " << run << " tick " << i << ": inside the obstacle at x "
                                           << o.Left << " y " << o.Top;
      }
    }
  }
  // Guards against an empty pass: without contacts the overlap check above would never run.
  EXPECT_GT(contacts, 30) << "the runs meet obstacles";
}

TEST(RovezoPlayer, PlatformsDoNotStopTheRunnerFromBelowOrFromTheSide) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  // Covers x 30..135, wide enough for the runner to be still above it when it comes down.
  for (int seg = 10; seg < 45; ++seg) b.Platforms.push_back({seg, 40, 43});
  auto s = Make(b);
  PlaceRunner(*s, 40, 21);
  Settle(*s);
  Step(*s, true);
  double best = 0;
  for (int i = 0; i < 9; ++i) {
    Step(*s);
    best = std::max(best, BottomHeight(*s));
  }
  // The jump peaks at about 20.5 + 36 = 56.5, well clear of the platform's top at 43.
  EXPECT_GT(best, 43) << "rose through the platform";
  while (!s->Player->OnGround) Step(*s);
  EXPECT_NEAR(BottomHeight(*s), 43.505, 1e-9) << "and landed on top of it";
}

TEST(RovezoPlayer, ANarrowPlatformBetweenTheRaysIsNotSeen) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Platforms.push_back({25, 60, 63});  // x 75..78
  auto t = Make(b);
  // The runner spans x 74..79 with its rays 0.25 inside each side, 4.5 apart, so a 3-unit platform
  // fits between them. It starts just one unit above the platform's top.
  PlaceRunner(*t, 76.5, 64);
  t->Player->IsFacingLeft = false;
  Step(*t);
  EXPECT_FALSE(t->Player->OnGround) << "rays at 74.25 and 78.75 miss x 75..78";
}

TEST(RovezoPlayer, TheGiantsHeadIsTheGoalAndItsBodyKills) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Oriha = {6, 0};  // head top at height 333, x 73..81 at its peak
  struct Case {
    double x;
    double speed;
    bool goal, dead;
  };
  // The right shoulder runs from (99, 126) to (119, 136) in stage y.
  for (auto c : {Case{77, 3, true, false}, Case{77, 20, true, false}, Case{110, 3, false, true}}) {
    auto s = Make(b);
    PlaceRunner(*s, c.x, c.goal ? 335 : 270);
    s->Player->YSpeed = c.speed - 1;
    Step(*s);
    EXPECT_EQ(s->KilledOrihaTick.GetState() == "1", c.goal) << c.x << " " << c.speed;
    EXPECT_EQ(s->Player->Dead, c.dead) << c.x;
    if (c.goal) {
      auto at = Runner(*s).Position();
      Steps(*s, 30);
      EXPECT_EQ(Runner(*s).Position(), at) << "frozen after the goal";
    } else {
      // Hitting the ground too fast asks for "rovezo_collide"; dying on the body must not.
      EXPECT_EQ(s->FXTick.GetState(), "") << "the body is no paper";
    }
  }
}

TEST(RovezoPlayer, TheHeadReachedFromBelowOrInsideIsNoGoal) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Oriha = {6, 0};  // head from stage y 67 (peak) to 92 (its flat bottom), x 54..99
  struct Case {
    const char* name;
    double bottom;  // height of the runner's bottom
    double speed;   // after this tick's gravity
    bool goal;
  };
  // Heights: the head's flat bottom at 308, its peak at 333.
  const Case cases[] = {
      {"landing on the peak", 335, 3, true},
      {"rising inside the head through its peak", 323, -5, false},
      {"falling inside the head through its own bottom edge", 312, 4, false},
  };
  // Only a runner coming down onto the head from outside scores. Rising from 323 carries its top
  // from 330 to 335, through the peak at 333, and falling from 312 by 4 brings its bottom to the
  // flat edge at 308.
  for (const auto& c : cases) {
    auto s = Make(b);
    PlaceRunner(*s, 77, c.bottom);
    s->Player->YSpeed = c.speed - 1;
    Step(*s);
    EXPECT_EQ(s->KilledOrihaTick.GetState() == "1", c.goal) << c.name;
  }
}

TEST(RovezoPlayer, DeadRunnersStopRunningButStillFall) {
  Scale scale;
  auto s = Make(Ground(400));
  // From rest, speeds 1 to 12 add up to 78 and leave the runner 2 units above the ground, so it
  // lands at 13, just below the deadly 14, and the landing stays silent.
  PlaceRunner(*s, 75, 100);
  s->Player->Dead = true;
  const double x = Runner(*s).Position().x;
  Step(*s, true);
  EXPECT_EQ(s->Player->JumpCount, 0) << "no jumps when dead";
  Steps(*s, 30);
  EXPECT_EQ(Runner(*s).Position().x, x);
  EXPECT_TRUE(s->Player->OnGround);
  EXPECT_EQ(s->FXTick.GetState(), "") << "a slow landing of a dead runner is silent";
}

}  // namespace
