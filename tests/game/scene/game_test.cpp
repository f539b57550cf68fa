#include "game/scene/game.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/run.hpp"
#include "game/fx/fx.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/scene_fixture.hpp"
#include "game/util/debugprint/debugprint.hpp"

namespace scenetest {
namespace {

using game::scene::Game;
using game::windowstate::confirmstate::Confirm;
using game::windowstate::menustate::Menu;

// "launch" is a savable test scene here, so the game starts as it would.
std::unique_ptr<game::scene::Scene> MakeGameScene(const std::string& name, const std::string& id,
                                                  const std::string& variant) {
  if (name == "launch") return std::make_unique<SavableScene>(Made{name, id, variant});
  return MakeTestScene(name, id, variant);
}

class GameTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_TRUE(engine::InitHeadless());
    auto& s = game::settings::Current();
    s.Fullscreen = false;
    s.Resolution = s.WindowedResolution = "1920x1080";
  }
  void TearDown() override {
    game::scene::MonitorWidthOverride = 0;
    SceneTest::TearDown();
  }
  TestScene* scene() { return CurrentAs(*g.SceneManager); }

  Game g{MakeGameScene};
};

TEST_F(GameTest, FirstTickMakesTheManagerAndLoadsBeforeTheScene) {
  std::vector<std::string> overlay;
  ASSERT_TRUE(engine::StepGame(g, false));
  ASSERT_TRUE(g.SceneManager);
  ASSERT_NE(scene(), nullptr);
  EXPECT_EQ(scene()->made.name, "launch");
  EXPECT_EQ(scene()->updates, 1);
  EXPECT_FALSE(g.SceneManager->SaveData.Inventory.empty());
  EXPECT_TRUE(game::resource::IsLoaded());
  EXPECT_TRUE(game::fx::IsLoaded);

  // The overlay is started afresh each tick, before the scene runs.
  scene()->step = [&](SceneManager&, TestScene&) -> engine::Result<void> {
    overlay = game::util::debugprint::Lines();
    return {};
  };
  ASSERT_TRUE(engine::StepGame(g, true));
  ASSERT_GE(overlay.size(), 3u);
  EXPECT_EQ(overlay[1].rfind("FPS: ", 0), 0u);
  EXPECT_EQ(overlay.back(), "map[]");
  EXPECT_EQ(Events().back(), "draw launch");
}

TEST_F(GameTest, CursorIsDrawnOverTheScene) {
  engine::RawInput raw;
  raw.cursor_x = 500;
  raw.cursor_y = 400;
  engine::SetScriptedInput(raw);
  ASSERT_TRUE(engine::StepGame(g));
  scene()->fill = {200, 0, 0, 255};
  engine::SetScriptedInput(raw);
  ASSERT_TRUE(engine::StepGame(g));
  engine::ClearScriptedInput();
  const engine::Color fill{200, 0, 0, 255};
  EXPECT_EQ(engine::LastScreen().At(100, 100), fill);
  EXPECT_NE(engine::LastScreen().At(500, 400), fill);
}

TEST_F(GameTest, WindowFollowsTheSettingsATickLate) {
  auto& s = game::settings::Current();
  s.WindowedResolution = "1280x720";
  ASSERT_TRUE(engine::StepGame(g));
  int w = 0, h = 0;
  engine::WindowSize(&w, &h);
  EXPECT_EQ(w, 1920);  // from the resolution as it was at the start of the tick
  EXPECT_EQ(s.Resolution, "1280x720");
  EXPECT_EQ(engine::LastScreen().Width(), 1280);
  ASSERT_TRUE(engine::StepGame(g));
  engine::WindowSize(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
}

// Per tick: the window size and the resolution after the tick.
TEST_F(GameTest, ScreenModeChangesFollowATickLate) {
  // A monitor whose size is the window's own: leaving full screen below
  // then keeps the size the offscreen driver last applied either way.
  game::scene::MonitorWidthOverride = 1280;
  const std::string full = "1280x720";
  auto& s = game::settings::Current();
  s.Fullscreen = true;
  s.Resolution = "1280x720";
  s.WindowedResolution = "2560x1440";
  ASSERT_TRUE(engine::StepGame(g));
  EXPECT_EQ(s.Resolution, full);

  // Back to a window: this tick still sizes it from the full-screen value.
  s.Fullscreen = false;
  ASSERT_TRUE(engine::StepGame(g));
  int w = 0, h = 0;
  engine::WindowSize(&w, &h);
  EXPECT_EQ(w, game::settings::Width(full));
  EXPECT_EQ(s.Resolution, "2560x1440");
  ASSERT_TRUE(engine::StepGame(g));
  engine::WindowSize(&w, &h);
  EXPECT_EQ(std::pair(w, h), std::pair(2560, 1440));

  // A text outside the three gives a 1920 by 1080 window and screen.
  s.WindowedResolution = "800x600";
  ASSERT_TRUE(engine::StepGame(g));
  ASSERT_TRUE(engine::StepGame(g));
  engine::WindowSize(&w, &h);
  EXPECT_EQ(std::pair(w, h), std::pair(1920, 1080));
  EXPECT_EQ(engine::LastScreen().Width(), 1920);
  EXPECT_EQ(engine::LastScreen().Height(), 1080);
}

TEST_F(GameTest, LayoutAnswersTheResolutionInUse) {
  const std::vector<std::pair<std::string, std::pair<int, int>>> cases = {
      {"1280x720", {1280, 720}}, {"1920x1080", {1920, 1080}}, {"2560x1440", {2560, 1440}},
      {"2560X1440", {1920, 1080}}, {"", {1920, 1080}},
  };
  for (const auto& [res, want] : cases) {
    game::settings::Current().Resolution = res;
    int w = 0, h = 0;
    g.Layout(800, 600, &w, &h);
    EXPECT_EQ(std::pair(w, h), want) << res;
  }
}

TEST_F(GameTest, FullscreenTakesTheMonitorWidthWhenItIsOneOfTheThree) {
  struct Case {
    int monitor;
    std::string before, want;
  };
  const std::vector<Case> cases = {
      {1280, "1920x1080", "1280x720"},  {1920, "1280x720", "1920x1080"},
      {2560, "1280x720", "2560x1440"},  {1024, "2560x1440", "2560x1440"},
      {1366, "1280x720", "1280x720"},   {3840, "1920x1080", "1920x1080"},
  };
  auto& s = game::settings::Current();
  for (const auto& c : cases) {
    game::scene::MonitorWidthOverride = c.monitor;
    s.Fullscreen = true;
    s.Resolution = c.before;
    s.WindowedResolution = "800x600";
    game::scene::applyScreenSettings();
    EXPECT_EQ(s.Resolution, c.want) << "monitor " << c.monitor << ", from " << c.before;
  }
  s.Fullscreen = false;
  s.WindowedResolution = "1920x1080";
  game::scene::applyScreenSettings();
}

TEST_F(GameTest, SceneChangeWritesTheDestinationAsAutosaveFile) {
  ASSERT_TRUE(engine::StepGame(g));
  scene()->step = [](SceneManager& game, TestScene& self) -> engine::Result<void> {
    if (auto r = game.Save(self, "day", "2", ""); !r) return r;
    game.GoTo("plain", "2", "");  // stands in for the day scene
    return {};
  };
  ASSERT_TRUE(engine::StepGame(g));
  const fs::path autoFile = fs::path(game::savedata::Dir()) / "auto.json";
  ASSERT_TRUE(fs::exists(autoFile));
  const std::string text = ReadFile(autoFile);
  EXPECT_NE(text.find(R"("Progress":{"SceneName":"day","SceneID":"2","Variant":""})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("Snapshot":{"Survivors":null,"KnownCharacters":null})"), std::string::npos) << text;
  EXPECT_EQ(scene()->made.name, "plain");
}

TEST_F(GameTest, MenuSlotSaveAndLoadRoundTripOnDisk) {
  Menu menu;
  ASSERT_TRUE(engine::StepGame(g));
  g.SceneManager->SaveData.Progress = {kResumable, "3", ""};
  g.SceneManager->SaveData.Chapter = "2";
  scene()->step = [&](SceneManager& game, TestScene&) -> engine::Result<void> {
    game.HandleSaveFromMenu(menu);
    return {};
  };
  menu.SaveSlot = 5;
  ASSERT_TRUE(engine::StepGame(g));
  EXPECT_TRUE(fs::exists(fs::path(game::savedata::Dir()) / "5.json"));
  ASSERT_TRUE(menu.Slots);
  EXPECT_EQ(menu.Slots->at(5).Progress.SceneName, kResumable);

  g.SceneManager->SaveData.Chapter = "changed";
  menu.LoadSlot = 5;
  ASSERT_TRUE(engine::StepGame(g));
  EXPECT_EQ(g.SceneManager->SaveData.Chapter, "2");
  ASSERT_NE(CurrentAs<QuickScene>(*g.SceneManager), nullptr);
  EXPECT_EQ(scene()->made.id, "3");
  ASSERT_TRUE(engine::StepGame(g));  // the loaded scene runs on the next tick
  EXPECT_EQ(scene()->updates, 1);
}

TEST_F(GameTest, AutosaveQuestionDeletesTheMarker) {
  ASSERT_TRUE(engine::StepGame(g));
  auto& sm = *g.SceneManager;
  ASSERT_TRUE(sm.Save(*sm.Current(), kResumable, "4", ""));
  const fs::path marker = fs::path(game::savedata::Dir()) / "abnormal_end";

  for (const std::string answer : {"no", "yes"}) {
    SCOPED_TRACE(answer);
    sm.GoTo("plain", "", "");
    game::scene::noteAbnormalEnd();
    ASSERT_TRUE(fs::exists(marker));
    Confirm c = game::windowstate::confirmstate::New("loadautosave");
    c.Value = answer;
    ASSERT_TRUE(sm.HandleAutosaveFromConfirm(&c));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(scene()->made.name, answer == "yes" ? kResumable : "plain");
  }
}

TEST_F(GameTest, MarkerTextIsTheTimeOfTheFailure) {
  fs::create_directories(game::savedata::Dir());  // made by the start-up
  game::scene::noteAbnormalEnd();
  const std::string text = ReadFile(fs::path(game::savedata::Dir()) / "abnormal_end");
  EXPECT_EQ(text.size(), 19u) << text;
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline]] void RaiseDeep(int n) {
  if (n > 0) {
    RaiseDeep(n - 1);
    asm volatile("");  // keeps the frame
  } else {
    engine::Fault("deep fault");
  }
}

TEST(PanicReport, ListsTheFaultThenTheCallsFromDepthZero) {
  auto report = engine::Trap([] { RaiseDeep(3); });
  ASSERT_TRUE(report);
  const std::string text = game::scene::panicReport(*report);
  EXPECT_EQ(text.rfind("panic: deep fault\n======> 0: ", 0), 0u) << text;
  EXPECT_NE(text.find("\n======> 1: "), std::string::npos) << text;
#ifdef _WIN32
  // No source lines there: the module and the function name the call.
  EXPECT_NE(text.find("\n======> 0: game_tests.exe!"), std::string::npos) << text;
  EXPECT_NE(text.find("RaiseDeep"), std::string::npos) << text;
#else
  EXPECT_NE(text.find("game_test.cpp:"), std::string::npos) << text;
#endif
  EXPECT_EQ(text.back(), '\n');
}

// A scene whose draw faults.
class FaultingDrawScene : public TestScene {
 public:
  using TestScene::TestScene;
  void Draw(engine::Image&) override { RaiseDeep(2); }
};

// A stream that faults when the mixer reads it.
class FaultingStream : public engine::audio::Stream {
 public:
  engine::Result<std::size_t> Read(std::span<std::uint8_t>) override { engine::Fault("audio stream fault"); }
  engine::Result<std::int64_t> Seek(std::int64_t, engine::audio::Whence) override { return 0; }
  std::int64_t Length() const override { return -1; }
};

// The whole trapped end, in a child process: the body must end it with
// code 1 and leave the marker; the log's text is returned.
class TrapTest : public GameTest {
 protected:
  std::string RunTrapped(const std::function<void()>& body) {
    // The child runs this test again from its start: it is told this folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The error box must not wait for a click in the child.
    testing_support::ScopedEnv headless("SDL_VIDEODRIVER", "offscreen");
    fs::create_directories(game::savedata::Dir());
    // Kept in the child, which runs this again.
    if (!testing_support::GetEnv("ORIHA_DEATH_DIR")) testing_support::SetEnv("ORIHA_DEATH_DIR", testing_support::Utf8(dir));
    EXPECT_EXIT(
        {
          const fs::path parent = fs::path(testing_support::GetEnv("ORIHA_DEATH_DIR").value_or(""));
          fs::remove_all(dir);
          testing_support::SetEnv(testing_support::kConfigVar, testing_support::Utf8(parent));
          (void)engine::OpenLogFile((parent / "main.log").string());
          body();
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    testing_support::UnsetEnv("ORIHA_DEATH_DIR");
    EXPECT_TRUE(fs::exists(fs::path(game::savedata::Dir()) / "abnormal_end"));
    return ReadFile(dir / "main.log");
  }

  // Steps a game whose scene faults in its update or draw.
  static void StepFaultyGame(bool inDraw) {
    Game faulty{[inDraw](const std::string& name, const std::string& id,
                         const std::string& variant) -> std::unique_ptr<game::scene::Scene> {
      if (inDraw) return std::make_unique<FaultingDrawScene>(Made{name, id, variant});
      auto s = std::make_unique<TestScene>(Made{name, id, variant});
      s->step = [](SceneManager&, TestScene&) -> engine::Result<void> { RaiseDeep(2); return {}; };
      return s;
    }};
    (void)engine::StepGame(faulty, true);
  }

  // A fault in a scene's update or draw: the report and the closing line.
  void ExpectTrappedEnd(bool inDraw) {
    const std::string text = RunTrapped([inDraw] { StepFaultyGame(inDraw); });
    EXPECT_NE(text.find("panic: deep fault\n======> 0: "), std::string::npos) << text;
    for (const char* depth : {"\n======> 1: ", "\n======> 2: "}) EXPECT_NE(text.find(depth), std::string::npos) << text;
    EXPECT_NE(text.find("\npanic and game exited\n"), std::string::npos) << text;
  }
};

TEST_F(TrapTest, FaultInATickEndsTheProcessWithTheReport) { ExpectTrappedEnd(false); }

// The report is in the log before the error box shows (a player may end the
// game at the box). Without a display the box's text goes to standard error,
// here sent into the log file itself, so the file keeps the order of the two.
// In binary: a text stream on Windows would write its line ends as CR LF.
TEST_F(TrapTest, TheReportIsLoggedBeforeTheErrorBoxShows) {
  const std::string text = RunTrapped([] {
    const fs::path log = fs::path(testing_support::GetEnv("ORIHA_DEATH_DIR").value_or("")) / "main.log";
    if (std::freopen(log.string().c_str(), "ab", stderr) == nullptr) std::exit(2);
    StepFaultyGame(false);
  });
  const auto logged = text.find("\npanic and game exited\n");
  const auto boxed = text.find(": panic: deep fault\n");
  ASSERT_NE(logged, std::string::npos) << text;
  ASSERT_NE(boxed, std::string::npos) << text;
  EXPECT_LT(logged, boxed) << text;
}
TEST_F(TrapTest, FaultInADrawEndsTheProcessWithTheReport) { ExpectTrappedEnd(true); }

// A fault caught on the audio side ends the run on the next tick, through
// the same trap as a fault of the tick itself.
TEST_F(TrapTest, AudioFaultEndsTheRunThroughTheTrap) {
  const std::string text = RunTrapped([this] {
    auto player = engine::audio::NewPlayer(std::make_shared<FaultingStream>());
    if (!player) std::exit(2);
    player->Play();
    engine::audio::MixForTest(nullptr, 64);
    (void)engine::StepGame(g);
  });
  EXPECT_NE(text.find("panic: audio thread: audio stream fault\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace scenetest
