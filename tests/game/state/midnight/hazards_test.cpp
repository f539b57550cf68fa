#include <gtest/gtest.h>

#include "engine/random.hpp"
#include "game/platform/fake_client.hpp"
#include "game/state/midnight/rovezo_fixture.hpp"

namespace {

using namespace rovezo_test;

// A stage whose runner stands on a full-width ledge at the given height.
std::shared_ptr<rs::Stage> OnLedge(rs::Blueprint b, int ledge) {
  for (int seg = 0; seg < 50; ++seg) b.Platforms.push_back({seg, ledge - 3, ledge});
  auto s = Make(b);
  PlaceRunner(*s, 75, ledge + 1);
  Settle(*s);
  return s;
}

TEST(RovezoHazards, BootFallsRestsAndRisesOnItsFlowersTimer) {
  Scale scale;
  auto s = OnLedge(Ground(600), 300);  // the runner is far above the boot's reach
  const rs::FlowerKey key{67.5, 580};
  (*s->FlowerMap)[key] = {};
  struct Want {
    int t;
    double top;
  };
  // left = 67.5 - 45; rest top = 580 - 184.
  const Want wants[] = {{1, 396 - 184}, {2, 396 - 138}, {3, 396 - 92}, {4, 396 - 46}, {5, 396},
                        {94, 396},      {95, 396},      {110, 396 - 184 * 15 / 30.0}, {124, 396 - 184 * 29 / 30.0},
                        {125, 396 - 184 * 29 / 30.0},   {200, 396 - 184 * 29 / 30.0}};
  int t = 0;
  for (const auto& w : wants) {
    while (t < w.t) {
      Step(*s);
      ++t;
    }
    const auto* boot = s->CurrentBoot();
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->fk, key);
    auto pos = s->Space.At(boot->object).Position();
    EXPECT_NEAR(pos.x, 22.5, 1e-9) << w.t;
    EXPECT_NEAR(pos.y, w.top, 1e-9) << w.t;
    EXPECT_TRUE(s->Space.At(boot->object).Has(rs::TagBoots | rs::TagDanger));
  }
  EXPECT_EQ(s->FlowerMap->at(key).Elapsed(), 124) << "the timer stops";
  EXPECT_EQ(s->BootsMap.size(), 1u) << "one boot per flower";
}

TEST(RovezoHazards, EachBootFollowsItsOwnFlower) {
  // A second flower stepped on while the first boot is down must not take
  // the first boot with it, nor leave it hanging mid-air.
  Scale scale;
  auto s = OnLedge(Ground(600), 300);
  const rs::FlowerKey first{30, 580}, second{120, 580};
  (*s->FlowerMap)[first] = {};
  Steps(*s, 50);
  (*s->FlowerMap)[second] = {};
  Steps(*s, 2);  // second at t 2: 138 above its rest
  const auto& a = s->BootsMap.at(first);
  const auto& b = s->BootsMap.at(second);
  ASSERT_NE(a.object, b.object);
  EXPECT_EQ(s->CurrentBoot()->fk, second);
  EXPECT_NEAR(s->Space.At(a.object).Position().y, 396, 1e-9);
  EXPECT_NEAR(s->Space.At(a.object).Position().x, 30 - 45, 1e-9);
  EXPECT_NEAR(s->Space.At(b.object).Position().y, 396 - 138, 1e-9);
  EXPECT_NEAR(s->Space.At(b.object).Position().x, 120 - 45, 1e-9);
  Steps(*s, 60);  // first at t 112: rising; second at t 62: resting
  EXPECT_NEAR(s->Space.At(a.object).Position().y, 396 - 184 * 17 / 30.0, 1e-9);
  EXPECT_NEAR(s->Space.At(b.object).Position().y, 396, 1e-9);
}

TEST(RovezoHazards, TheBootTakesTheRunnersWayWhenItIsMadeAndIsMirroredForIt) {
  Scale scale;
  for (bool left : {false, true}) {
    auto s = OnLedge(Ground(600), 300);
    const rs::FlowerKey key{67.5, 580};
    (*s->FlowerMap)[key] = {};
    s->Player->IsFacingLeft = left;
    Step(*s);  // the boot is made before the runner moves in this tick
    s->Player->IsFacingLeft = !left;
    Step(*s);
    const auto* boot = s->CurrentBoot();
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->IsFacingLeft, left);
    // The heel's top point (1, 0) becomes (89, 0) facing left.
    const auto& shape = s->Space.At(boot->object);
    EXPECT_NEAR(shape.WorldPoint(6).x - shape.Position().x, left ? 89 : 1, 1e-9) << left;
  }
}

TEST(RovezoHazards, SteppingOnAFlowerCallsOneBootFacingTheRunnersWay) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Flowers.push_back({100, 20});  // x 100..115 on the ground
  auto s = Make(b);
  PlaceRunner(*s, 60, 21);
  Settle(*s);
  bool heard = false;
  for (int i = 0; i < 40 && s->FlowerMap->empty(); ++i) {
    Step(*s);
    heard = s->FXTick.GetState() == "rovezo_boots" && s->FXTick.Elapsed() == 0;
  }
  ASSERT_EQ(s->FlowerMap->size(), 1u);
  EXPECT_TRUE(heard);
  EXPECT_EQ(s->FlowerMap->begin()->first, (rs::FlowerKey{107.5, 380}));
  EXPECT_EQ(s->FlowerMap->begin()->second.Elapsed(), 0);
  Step(*s);
  ASSERT_NE(s->CurrentBoot(), nullptr);
  EXPECT_FALSE(s->CurrentBoot()->IsFacingLeft);
  Steps(*s, 10);
  EXPECT_EQ(s->BootsMap.size(), 1u);
  EXPECT_TRUE(s->Player->Dead) << "the boot stamps on the runner";

  // A dead runner falling onto a flower calls nothing.
  auto d = Make(b);
  PlaceRunner(*d, 107, 30);
  d->Player->Dead = true;
  Steps(*d, 10);
  EXPECT_TRUE(d->FlowerMap->empty());
}

TEST(RovezoHazards, PaperLaunchesOnceTheRunnerClimbsNearIt) {
  Scale scale;
  // Paper top at stage y 168; the runner's top must reach y 198 or above.
  struct Case {
    int ledge;
    bool launches;
  };
  for (auto c : {Case{192, false}, Case{193, false}, Case{194, true}, Case{260, true}}) {
    rs::Blueprint b = Ground(400);
    b.Papers.push_back({100, 200});
    auto s = OnLedge(b, c.ledge);
    Steps(*s, 3);
    EXPECT_EQ(s->PaperMap.begin()->second.isLaunchStarted, c.launches) << c.ledge;
  }
}

TEST(RovezoHazards, FingerAndPaperTimeline) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Papers.push_back({100, 200});  // centre 116: the finger comes from the right
  b.Papers.push_back({10, 300});   // out of reach: never launches
  const rs::PaperKey key{100, 168};
  const rs::PaperKey far{10, 68};
  engine::random::Seed(7);
  const double r = engine::random::Fraction();
  // The runner stands on a ledge near the paper from the first tick on.
  for (int seg = 0; seg < 50; ++seg) b.Platforms.push_back({seg, 257, 260});
  auto s = Make(b);
  PlaceRunner(*s, 75, 260.505);
  s->Player->OnGround = true;
  engine::random::Seed(7);
  struct Want {
    int t;
    double fingerX;
    bool shot;
  };
  const Want wants[] = {{1, 132 + 80, false},          {30, 132 + 80 * (1 - 29 / 30.0), false},
                        {31, 132, false},              {40, 132, false},
                        {41, 132, true},               {61, 132, true},
                        {91, 132 + 40, true},          {119, 132 + 80 * 58 / 60.0, true},
                        {120, 132 + 80 * 58 / 60.0, true}, {150, 132 + 80 * 58 / 60.0, true}};
  int t = 0;
  double paperY = 168 + 16, yspeed = 0;
  for (const auto& w : wants) {
    while (t < w.t) {
      Step(*s);
      ++t;
      if (t == 10 || t == 40) {
        EXPECT_EQ(s->FXTick.GetState(), t == 10 ? "rovezo_finger" : "rovezo_paper");
        EXPECT_EQ(s->FXTick.Elapsed(), 0);
      }
      if (t == 40) yspeed = -(5 + 3 * r);
      if (t >= 40) {
        yspeed += 0.2;
        paperY += yspeed;
      }
      const auto& paper = s->PaperMap.at(key);
      ASSERT_TRUE(paper.isLaunchStarted);
      ASSERT_EQ(paper.tick.Elapsed(), t);
      ASSERT_NEAR(s->Space.At(paper.object).Position().y, paperY, 1e-9) << t;
      ASSERT_NEAR(s->Space.At(paper.object).Position().x, 116 - std::max(0, t - 39), 1e-9) << t;
    }
    const auto* f = s->CurrentFingerRecord();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsFacingLeft);
    EXPECT_EQ(f->pk, key);
    EXPECT_EQ(f->IsShot, w.shot) << w.t;
    EXPECT_NEAR(s->Space.At(f->object).Position().x, w.fingerX, 1e-9) << w.t;
    EXPECT_NEAR(s->Space.At(f->object).Position().y, 140, 1e-9);
    // Mirrored about its own width: the tip touches the paper's right edge.
    if (w.t == 31) { EXPECT_NEAR(s->Space.At(f->object).Box().Left, 132, 1e-9); }
  }
  EXPECT_FALSE(s->PaperMap.at(far).isLaunchStarted);
  EXPECT_EQ(s->FingerMap.size(), 1u);
}

TEST(RovezoHazards, TheFingerComesFromThePapersFarSide) {
  Scale scale;
  struct Case {
    int left;  // the paper's
    bool fromRight;
    double x1, x31;  // the finger's position at ticks 1 and 31
  };
  // From the right it starts 80 units beyond the paper's right edge, from
  // the left 80 units beyond 46 units left of its left edge.
  for (auto c : {Case{100, true, 132 + 80, 132}, Case{10, false, 10 - 46 - 80, 10 - 46},
                 Case{64, true, 96 + 80, 96}, Case{63, false, 63 - 46 - 80, 63 - 46}}) {
    rs::Blueprint b = Ground(400);
    b.Papers.push_back({c.left, 200});
    for (int seg = 0; seg < 50; ++seg) b.Platforms.push_back({seg, 257, 260});
    auto s = Make(b);
    PlaceRunner(*s, 75, 260.505);
    s->Player->OnGround = true;
    Step(*s);
    const auto* f = s->CurrentFingerRecord();
    ASSERT_NE(f, nullptr) << c.left;
    EXPECT_EQ(f->IsFacingLeft, c.fromRight) << c.left;
    EXPECT_NEAR(s->Space.At(f->object).Position().x, c.x1, 1e-9) << c.left;
    Steps(*s, 30);
    EXPECT_NEAR(s->Space.At(f->object).Position().x, c.x31, 1e-9) << c.left;
  }
}

TEST(RovezoHazards, PaperKillsBeforeItsLaunchAndSoundsTheCollision) {
  Scale scale;
  rs::Blueprint b = Ground(400);
  b.Papers.push_back({60, 100});  // x 60..92, heights 100..132
  auto s = Make(b);
  PlaceRunner(*s, 75, 133.5);
  ASSERT_FALSE(s->PaperMap.begin()->second.isLaunchStarted);
  const double x = Runner(*s).Position().x;
  Step(*s);
  EXPECT_TRUE(s->Player->Dead);
  EXPECT_EQ(Runner(*s).Position().x, x) << "the touch stops the runner in its tick";
  EXPECT_EQ(s->FXTick.GetState(), "rovezo_collide");
  // The runner's step comes before the papers' in a tick: the paper lay
  // where the file put it when it killed, and has not moved since.
  const auto& paper = s->PaperMap.begin()->second;
  EXPECT_LE(paper.tick.Elapsed(), 1);
  EXPECT_EQ(s->Space.At(paper.object).Box(), (sp::Bounds{60, 268, 92, 300}));

  // The runner's step alone, with no launch at all, kills as well.
  auto t = Make(b);
  PlaceRunner(*t, 75, 133.5);
  t->updatePlayer(rs::Controls{});
  EXPECT_TRUE(t->Player->Dead);
  EXPECT_FALSE(t->PaperMap.begin()->second.isLaunchStarted);
  EXPECT_EQ(t->FXTick.GetState(), "rovezo_collide");
}

TEST(RovezoHazards, ABootThatStampsOnALiveRunnerSetsTheSquishedAchievement) {
  Scale scale;
  struct Case {
    const char* name;
    bool boot;       // a boot's sole over the runner, else a paper under it
    bool deadBefore;
    bool achieved;
  };
  const Case cases[] = {
      {"a boot on a live runner", true, false, true},
      {"a boot on a dead runner", true, true, false},
      {"a paper under a live runner", false, false, false},
  };
  for (const auto& c : cases) {
    testing_support::FakeStore::Start();
    rs::Blueprint b = Ground(400);
    if (!c.boot) b.Papers.push_back({60, 100});
    auto s = Make(b);
    PlaceRunner(*s, 75, c.boot ? 21 : 133.5);
    s->Player->Dead = c.deadBefore;
    if (c.boot) {
      // The boot resting on the flower spot under the runner: its sole 1
      // unit below the runner's feet, within the probe.
      rs::Boots boot;
      boot.object = s->Space.Add([&] {
        auto sh = rs::createNewBootsPolygon(false, {75 - 45, 380 - 184});
        sh.AddTags(rs::TagBoots | rs::TagDanger);
        return sh;
      }());
      s->BootsMap[rs::FlowerKey{75, 380}] = boot;
    }
    s->updatePlayer(rs::Controls{});
    EXPECT_TRUE(s->Player->Dead) << c.name;
    EXPECT_EQ(testing_support::FakeStore::achievements,
              c.achieved ? std::vector<std::string>{"ROVEZO_SQUISHED"} : std::vector<std::string>{})
        << c.name;
    game::platform::Reset();
  }
}

TEST(RovezoHazards, ResolutionChangeDuringPlayKeepsTheStageWhole) {
  auto s = [] {
    Scale scale("1280x720");
    auto st = Make(Ground(400));
    PlaceRunner(*st, 75, 30);
    Settle(*st);
    return st;
  }();
  for (const char* res : {"1920x1080", "2560x1440", "1280x720"}) {
    Scale scale(res);
    const double px = 1.0 / game::constant::pixel::CellphoneScale();
    for (int i = 0; i < 40; ++i) {
      Step(*s);
      ASSERT_TRUE(s->Player->OnGround) << res;
      ASSERT_FALSE(s->Player->Dead) << res;
    }
    EXPECT_NEAR(BottomHeight(*s), 21 - 0.99 * px, 1e-9) << res;
    EXPECT_EQ(s->Centimeter(), 0);
  }
}

}  // namespace
