/*
 * Runs the minigame's controller in the headless engine, a tick at a time, with a scripted Space
 * key, and checks how it books lives, scores, deaths and clears and which music it plays. A tick
 * goes from the fixture's raw key state through the engine to the host, which refreshes the input
 * and then updates the controller. The controller writes into the fixture's stats by pointer, so
 * results are read there and in its public stage. Input, music and the fake store outlive a test
 * and are reset by the fixture. A new mode shows at once, its stage and track a tick later.
 */
#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/platform/fake_client.hpp"
#include "game/resource/music.hpp"
#include "game/state/midnight/rovezo_fixture.hpp"
#include "game/tempconfig.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace {

using namespace rovezo_test;
using testing_support::FakeStore;

class RovezoHost : public engine::Game {
 public:
  explicit RovezoHost(rs::Rovezo* r) : r_(r) {}
  engine::Result<void> Update() override {
    // The input is refreshed first, so the controller sees a press or release in the very tick in
    // which it happens.
    game::util::input::Update();
    return r_->Update();
  }
  void Draw(engine::Image&) override {}
  void Layout(int, int, int* w, int* h) override { *w = 1280, *h = 720; }

 private:
  // Not owned; the controller has to outlive the host.
  rs::Rovezo* r_;
};

class RovezoController : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    game::settings::Current().Resolution = "1280x720";
    ASSERT_TRUE(game::util::LoadUIText("en"));
    game::util::input::Reset();
    FakeStore::Start();
    // The record carries the controller's own day, so the first tick grants nothing and the tests
    // count from these three lives.
    stats.ID = "3";
    stats.Life = 3;
    Idle();
  }
  void TearDown() override {
    engine::ClearScriptedInput();
    game::util::input::Reset();
    game::platform::Reset();
    (void)game::resource::CurrentMusicPlayer.Close();
  }
  // The key state stays in raw between calls, so a run of Tick(true) is one long hold and the
  // first Tick(false) after it is the release.
  void Tick(bool forward = false) {
    raw.keys[int(engine::Key::Space)] = forward;
    engine::SetScriptedInput(raw);
    auto r = engine::StepGame(host, false);
    ASSERT_TRUE(r) << r.error().Message();
  }
  void Idle(int n = 1) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // Presses and releases forward: two ticks.
  void Forward() {
    Tick(true);
    Tick(false);
  }
  // Needs the title screen and a life left. The release switches the mode, and the idle tick after
  // it swaps in the play stage. An ASSERT here returns from this helper alone, so the calling test
  // goes on after a failure.
  void StartPlay() {
    Forward();
    ASSERT_EQ(r.Mode, rs::ModeStage);
    Idle();
    ASSERT_EQ(r.Stage->ID, "normal");
  }

  testing_support::TempConfig config{"en"};
  game::savedata::Rovezo stats;
  // Declared after stats and before host, since r keeps the address of stats and host that of r;
  // destruction then runs from the user to the used.
  rs::Rovezo r{"3", &stats};
  RovezoHost host{&r};
  engine::RawInput raw;
};

TEST_F(RovezoController, LivesAreGrantedOncePerDay) {
  struct Case {
    std::string recordDay;
    int life;
    int want;
  };
  // A record of the same day keeps its lives, even 0, while another or an empty day sets them to
  // 3: with 1 left the result is 3, not 4.
  for (const auto& c : {Case{"3", 0, 0}, Case{"3", 2, 2}, Case{"2", 0, 3}, Case{"", 1, 3}}) {
    game::savedata::Rovezo s{412, c.life, c.recordDay, true};
    rs::Rovezo fresh("3", &s);
    ASSERT_TRUE(fresh.Update());
    EXPECT_EQ(s.Life, c.want) << c.recordDay << " " << c.life;
    EXPECT_EQ(s.ID, "3");
    EXPECT_EQ(s.HighScore, 412);
    EXPECT_TRUE(s.Cleared);
    EXPECT_EQ(fresh.IsLaunchable(), c.want > 0);
  }
  EXPECT_FALSE(rs::Rovezo().IsLaunchable()) << "no record, no start";
}

TEST_F(RovezoController, TitleStartsOnAReleaseWhileLivesAreLeft) {
  EXPECT_EQ(r.Mode, rs::ModeIndex);
  ASSERT_TRUE(r.Stage);
  EXPECT_EQ(r.Stage->ID, "index");
  EXPECT_EQ(game::resource::CurrentMusicPlayer.CurrentKey(), "midnight.rovezo_index");
  EXPECT_EQ(r.Footer1Label(), game::util::GetLocalizedText("settings", "enter"));
  Tick(true);
  EXPECT_EQ(r.Mode, rs::ModeIndex) << "the press alone does nothing";
  Tick(false);
  EXPECT_EQ(r.Mode, rs::ModeStage);
  EXPECT_EQ(r.Stage->ID, "index") << "the play stage comes with the next tick";
  Idle();
  EXPECT_EQ(r.Stage->ID, "normal");
  // The stage's 1850 units less the 184 of one view, which is the lowest scroll position.
  EXPECT_EQ(r.Stage->ScrollY, 1666);
  EXPECT_EQ(r.Stage->Player->JumpCount, 0) << "the starting release is no jump";
  EXPECT_EQ(game::resource::CurrentMusicPlayer.CurrentKey(), "midnight.rovezo_stage");
  EXPECT_EQ(r.Footer1Label(), game::util::GetLocalizedText("rovezo", "jump"));

  // The record already belongs to day "3", so a second controller for that day grants no new
  // lives.
  stats.Life = 0;
  rs::Rovezo none("3", &stats);
  RovezoHost h(&none);
  // Two presses and two releases; neither release may start a run.
  for (bool f : {true, false, true, false}) {
    raw.keys[int(engine::Key::Space)] = f;
    engine::SetScriptedInput(raw);
    ASSERT_TRUE(engine::StepGame(h, false));
  }
  EXPECT_EQ(none.Mode, rs::ModeIndex) << "no lives left today";
  EXPECT_EQ(none.Footer1Label(), game::util::GetLocalizedText("settings", "enter"));
}

TEST_F(RovezoController, HoldingForwardJumpsOnce) {
  StartPlay();
  auto& st = *r.Stage;
  // The runner starts in the air. The limit of 60 ticks ends the wait if it never lands, and the
  // assertion below then reports it.
  for (int i = 0; i < 60 && !st.Player->OnGround; ++i) Idle();
  ASSERT_TRUE(st.Player->OnGround);
  Tick(true);
  EXPECT_EQ(st.Player->JumpCount, 1);
  // Five more ticks of the same hold: the count would grow here if the key's state counted instead
  // of its press.
  for (int i = 0; i < 5; ++i) Tick(true);
  EXPECT_EQ(st.Player->JumpCount, 1);
}

TEST_F(RovezoController, ADeathIsBookedOnceAndAReleaseReturnsToTheTitle) {
  StartPlay();
  // Good for this attempt alone: after the return to the title r.Stage is another stage, so later
  // lines go through r.Stage.
  auto& st = *r.Stage;
  for (int i = 0; i < 60 && !st.Player->OnGround; ++i) Idle();
  // Lift the runner so its height is worth a score, then kill it there.
  st.Space.Move(st.Player->Object, {0, -100});
  st.Player->Dead = true;
  // A lift of 100 units at four to the centimetre makes this about 25. It is read before the tick
  // that books the death, so it is the upper bound for the high score.
  const int cm = st.Centimeter();
  ASSERT_GT(cm, 0);
  stats.HighScore = 1;
  // A second booking would show in these 40 ticks. They also let the body fall, so the height at
  // death and the final height differ.
  Idle(40);
  EXPECT_EQ(stats.Life, 2);
  // Taken in the tick of the death, after that tick's fall of one unit.
  EXPECT_GE(stats.HighScore, cm - 1);
  EXPECT_LE(stats.HighScore, cm);
  EXPECT_GT(stats.HighScore, r.Stage->Centimeter()) << "not the height where the runner came to rest";
  EXPECT_TRUE(st.Player->DeathDataUpdated);
  EXPECT_EQ(game::resource::CurrentMusicPlayer.CurrentKey(), "") << "music closed while dead";
  EXPECT_EQ(r.Footer1Label(), game::util::GetLocalizedText("rovezo", "retry"));
  Forward();
  EXPECT_EQ(r.Mode, rs::ModeIndex);
  Idle();
  EXPECT_EQ(r.Stage->ID, "index");

  // A second attempt that dies lower keeps the high score.
  const int best = stats.HighScore;
  StartPlay();
  r.Stage->Player->Dead = true;
  Idle(3);
  EXPECT_EQ(stats.Life, 1);
  EXPECT_EQ(stats.HighScore, best);
}

TEST_F(RovezoController, TheGoalFadesTheStageMusicOutInItsFirstTick) {
  StartPlay();
  auto& music = game::resource::CurrentMusicPlayer;
  ASSERT_EQ(music.CurrentKey(), "midnight.rovezo_stage");
  // The volume stays while nothing fades.
  ASSERT_TRUE(music.Update());
  // The next update shows that the volume does not drift by itself, so a lower value later has to
  // come from the fade.
  const double full = music.AudioPlayer().Volume();
  ASSERT_TRUE(music.Update());
  ASSERT_DOUBLE_EQ(music.AudioPlayer().Volume(), full);
  // Naming the goal timer starts it, so no real hit on the goal is needed.
  r.Stage->KilledOrihaTick.Change("1");
  Idle();  // goal timer at 1
  ASSERT_EQ(r.Stage->KilledOrihaTick.Elapsed(), 1);
  ASSERT_TRUE(music.Update());
  ASSERT_TRUE(music.Update());
  EXPECT_LT(music.AudioPlayer().Volume(), full) << "fading from the goal's first tick";
  Idle(10);
  EXPECT_EQ(music.CurrentKey(), "midnight.rovezo_stage") << "the stage music is not started again";
}

// The goal's fade closes the stage music, and it stays silent up to the
// clear text and after it, until the title's own track.
TEST_F(RovezoController, TheStageMusicStaysSilentAfterTheGoalsFade) {
  StartPlay();
  auto& music = game::resource::CurrentMusicPlayer;
  ASSERT_TRUE(music.IsPlaying());
  r.Stage->KilledOrihaTick.Change("1");
  // One music update goes with one game tick, so t counts both. Playback has ended by t = 60, and
  // the loop runs on to 230 to pass the clear at 170.
  for (int t = 1; t <= 230; ++t) {
    Idle();
    ASSERT_TRUE(music.Update());
    const bool fading = t < 60;  // the fade asked for in the goal's first tick
    ASSERT_EQ(music.IsPlaying(), fading) << "goal tick " << r.Stage->KilledOrihaTick.Elapsed();
  }
  ASSERT_TRUE(r.Stage->Cleared());
  Forward();
  ASSERT_EQ(r.Mode, rs::ModeIndex);
  EXPECT_FALSE(music.IsPlaying());
  Idle();
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_EQ(music.CurrentKey(), "midnight.rovezo_index");
}

TEST_F(RovezoController, AClearMarksTheRecordOnceWithoutCostingALife) {
  StartPlay();
  stats.HighScore = 5;
  auto& st = *r.Stage;
  st.KilledOrihaTick.Change("1");
  std::vector<std::pair<std::int64_t, std::string>> sounds;
  for (int i = 0; i < 200; ++i) {
    Idle();
    // A named state with zero ticks elapsed marks the tick in which a sound was set, so a sound is
    // listed once, with its goal time.
    if (st.FXTick.Elapsed() == 0 && !st.FXTick.GetState().empty()) {
      sounds.emplace_back(st.KilledOrihaTick.Elapsed(), st.FXTick.GetState());
    }
    // The record follows the stage by a tick: the goal is cleared at 170, and this flag turns true
    // at 171.
    EXPECT_EQ(stats.Cleared, st.KilledOrihaTick.Elapsed() > 170) << st.KilledOrihaTick.Elapsed();
  }
  EXPECT_EQ(sounds, (std::vector<std::pair<std::int64_t, std::string>>{{60, "rovezo_paper"}, {170, "rovezo_clear"}}));
  // A single entry although some 30 ticks have passed since the clear: the achievement is not sent
  // again.
  EXPECT_EQ(FakeStore::achievements, std::vector<std::string>{"ROVEZO_MASTER"});
  EXPECT_EQ(stats.Life, 3);
  EXPECT_EQ(stats.HighScore, 5);
  Forward();
  EXPECT_EQ(r.Mode, rs::ModeIndex);
}

}  // namespace
