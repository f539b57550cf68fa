#include "game/drawer/midnight/rovezodrawer/rovezodrawer.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/run.hpp"
#include "game/state/midnight/rovezo_fixture.hpp"
#include "game/tempconfig.hpp"
#include "game/util/uitext.hpp"

namespace {

using namespace rovezo_test;
namespace rd = game::drawer::midnight::rovezodrawer;

class RovezoDrawer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    game::settings::Current().Resolution = "1280x720";
    ASSERT_TRUE(game::util::LoadUIText("en"));
    auto d = rd::NewRovezo();
    ASSERT_TRUE(d) << d.error().Message();
    drawer = *d;
    stats.ID = "1";
    stats.Life = 3;
    r.Stats = &stats;
  }
  void Update() {
    auto res = drawer->Update(r);
    ASSERT_TRUE(res) << res.error().Message();
  }
  engine::Pixmap Frame() {
    engine::Image screen = engine::Image::New(1280, 720);
    drawer->Draw(screen);
    return screen.ReadPixels();
  }
  // Dark pixels in a box of screen pixels.
  static int Dark(const engine::Pixmap& p, int l, int t, int w, int h) {
    int n = 0;
    for (int y = t; y < t + h; ++y) {
      for (int x = l; x < l + w; ++x) {
        auto c = p.At(x, y);
        if (c.a > 200 && c.r < 60 && c.g < 60 && c.b < 60) ++n;
      }
    }
    return n;
  }

  testing_support::TempConfig config{"en"};
  std::shared_ptr<rd::Rovezo> drawer;
  game::savedata::Rovezo stats;
  rs::Rovezo r{"1", nullptr};
};

TEST(RovezoDrawerText, ScoresAreZeroPadded) {
  EXPECT_EQ(rd::HighScoreText(7), "0007cm");
  EXPECT_EQ(rd::HighScoreText(12345), "12345cm");
  EXPECT_EQ(rd::MeterText(123), "00123㎝");
  EXPECT_EQ(rd::MeterText(0), "00000㎝");
}

TEST_F(RovezoDrawer, PromptShowsSixtyTicksAndHidesSixty) {
  // The prompt is centred on (75, 137) units of the inner screen at
  // (245, 34): screen pixels around (640, 342) at scale 2.
  auto promptAt = [&](int tick, int life) {
    stats.Life = life;
    r.Tick = {};
    r.Tick.Advance(tick);
    Update();
    return Dark(Frame(), 560, 330, 160, 24);
  };
  const int shown = promptAt(0, 3), hidden = promptAt(60, 3);
  EXPECT_GT(shown, hidden);
  EXPECT_EQ(promptAt(59, 3), shown);
  EXPECT_EQ(promptAt(119, 3), hidden);
  EXPECT_EQ(promptAt(120, 3), shown);
  EXPECT_GT(promptAt(60, 0), hidden) << "without lives the farewell stays";
}

TEST_F(RovezoDrawer, SoundSlotPlaysInTheTickOfTheRequestAndDeathSoundsAt30) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  Update();
  EXPECT_TRUE(drawer->Played().empty());
  r.Stage->FXTick.Change("rovezo_jump");
  Update();
  EXPECT_EQ(drawer->Played(), std::vector<std::string>{"rovezo_jump"});
  Step(*r.Stage);
  Update();
  EXPECT_TRUE(drawer->Played().empty()) << "only in the tick of the request";

  r.Stage->Player->Dead = true;
  for (int i = 1; i <= 40; ++i) {
    Update();
    EXPECT_EQ(drawer->Played().size(), i == 30 ? 1u : 0u) << i;
    if (i == 30) EXPECT_EQ(drawer->Played()[0], "rovezo_dead");
  }
  r.Stage->FXTick.Change("no_such_sound");
  auto bad = drawer->Update(r);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message().rfind("failed to load fx: ", 0), 0u) << bad.error().Message();
}

TEST_F(RovezoDrawer, RunnerAnimationFollowsItsState) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  Update();
  EXPECT_EQ(drawer->PlayerMode(), "jump") << "before the first landing";
  PlaceRunner(*r.Stage, 75, 30);
  Settle(*r.Stage);
  Update();
  EXPECT_EQ(drawer->PlayerMode(), "land");
  r.Stage->Player->OnGround = false;
  r.Stage->Player->YSpeed = 14;
  Update();
  EXPECT_EQ(drawer->PlayerMode(), "drop");
  r.Stage->Player->Dead = true;
  Update();
  EXPECT_EQ(drawer->PlayerMode(), "collide");
}

TEST_F(RovezoDrawer, BlocksAreDrawnInTheViewAndVanishAfterTheGoal) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  // The ground (stage y 380..400) is the bottom 20 units of the view.
  Update();
  auto p = Frame();
  EXPECT_EQ(Dark(p, 490 + 20, 68 + 2 * 170, 4, 4), 16);
  EXPECT_EQ(Dark(p, 490 + 20, 68 + 2 * 150, 4, 4), 0);
  r.Stage->ScrollY -= 30;  // the view moves up: the ground leaves it
  Update();
  EXPECT_EQ(Dark(Frame(), 490 + 20, 68 + 2 * 170, 4, 4), 0);
  r.Stage->ScrollY += 30;
  r.Stage->KilledOrihaTick.Change("1");
  Update();
  EXPECT_EQ(Dark(Frame(), 490 + 20, 68 + 2 * 170, 4, 4), 0) << "after the goal only the giant remains";
}

TEST_F(RovezoDrawer, InnerScreenFollowsTheResolution) {
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  Update();
  EXPECT_EQ(drawer->InnerScreen().Width(), 300);
  EXPECT_EQ(drawer->InnerScreen().Height(), 368);
  game::settings::Current().Resolution = "1920x1080";
  Update();
  EXPECT_EQ(drawer->InnerScreen().Width(), 450);
  EXPECT_EQ(drawer->InnerScreen().Height(), 552);
  game::settings::Current().Resolution = "1280x720";
}

}  // namespace

namespace {
TEST_F(RovezoDrawer, ScreenshotOfThePlayStage) {
  Scale scale;
  auto s = rs::newNormalStage();
  ASSERT_TRUE(s);
  r.Mode = rs::ModeStage;
  r.Stage = *s;
  for (int i = 0; i < 30; ++i) Step(*r.Stage);
  Update();
  engine::Image screen = engine::Image::New(1280, 720);
  drawer->Draw(screen);
  std::filesystem::create_directories(ORIHA_BINARY_DIR "/screenshots");
  EXPECT_TRUE(engine::SavePNG(screen.ReadPixels(), ORIHA_BINARY_DIR "/screenshots/rovezo_stage.png"));
}
}  // namespace
