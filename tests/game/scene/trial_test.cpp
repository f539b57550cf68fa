// A loaded game is on trial until its scene has been updated and drawn once:
// whatever that scene does meanwhile (music, sounds, achievements, the
// progress record, an automatic save at a change of scene) reaches nobody
// until the load is taken, and nothing of it stays once it is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/audio.hpp"
#include "engine/fault.hpp"
#include "game/platform/fake_client.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/music.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/scene_fixture.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace scenetest::trials {
namespace {

using game::savedata::Data;
using testing_support::FakeStore;

// Where the tried scene fails: its first update (a fault or an error), its
// first drawing, or nowhere.
enum class FailAt { Update, UpdateError, Draw, Never };

struct Arming {
  FailAt at = FailAt::Never;
  // The loaded scene changes scene on its first update; the scene it goes to
  // is the one that fails.
  bool hops = false;
};
Arming& Armed() {
  static Arming a;
  return a;
}

// The sound the loaded scene started.
engine::audio::Player& Sound() {
  static engine::audio::Player p;
  return p;
}

// Fails at the armed point of its first update and drawing.
class Failer : public TestScene, public game::scene::Savable {
 public:
  using TestScene::TestScene;
  engine::Result<void> Update(SceneManager& game) override {
    if (auto r = TestScene::Update(game); !r) return r;
    if (updates == 1 && Armed().at == FailAt::Update) engine::Fault("made to fail");
    if (updates == 1 && Armed().at == FailAt::UpdateError) return engine::Fail(engine::Errorf("made to fail"));
    return {};
  }
  void Draw(engine::Image& screen) override {
    TestScene::Draw(screen);
    if (updates == 1 && Armed().at == FailAt::Draw) engine::Fault("made to fail");
  }
  void Save(Data& record) override { record.Chapter = "written by " + made.name; }
};

// The loaded scene: on its first update it does all a scene can do outside
// itself, then fails as armed or changes scene.
class Tracer : public Failer {
 public:
  using Failer::Failer;
  engine::Result<void> Update(SceneManager& game) override {
    if (updates == 0) {
      EXPECT_TRUE(game::resource::CurrentMusicPlayer.SetMusic("day", "sax"));
      auto pcm = std::make_shared<const std::vector<std::uint8_t>>(1 << 16, std::uint8_t{0x40});
      Sound() = engine::audio::NewPlayerFromBytes(pcm);
      Sound().Play();
      game::platform::SetAchievement("AKARI_EATS_CAKE");
      game::platform::SetAchievement("AKARI_EATS_CAKE");
      EXPECT_TRUE(game::savedata::global::SaveAttempt("vuze"));
      if (Armed().hops) {
        ++updates;
        if (auto r = game.Save(*this, "savable", "9", ""); !r) return r;
        game.GoTo("savable", "9", "");
        return {};
      }
    }
    return Failer::Update(game);
  }
};

// The scene the player loads from: its menu asks for slot 3.
class Asker : public TestScene {
 public:
  using TestScene::TestScene;
  engine::Result<void> Update(SceneManager& game) override {
    (void)TestScene::Update(game);
    game.HandleSaveFromMenu(menu);
    return {};
  }
  game::windowstate::menustate::Menu menu;
};

std::unique_ptr<game::scene::Scene> Make(const std::string& name, const std::string& id, const std::string& variant) {
  Made m{name, id, variant};
  if (name == "plain") return std::make_unique<Asker>(m);
  if (name == kResumable) return std::make_unique<Tracer>(m);
  if (name == "savable") return std::make_unique<Failer>(m);
  return game::scene::MakeScene(name, id, variant);
}

class Trial : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    screen = engine::Image::New(64, 36);
    ASSERT_TRUE(game::savedata::global::Load());
    FakeStore::Start();
    engine::audio::MixForTest(nullptr, 0);  // the test pulls the mix itself
    Sound() = {};
    auto& music = game::resource::CurrentMusicPlayer;
    ASSERT_TRUE(music.Close());
    // The game saved at a place the check lets it resume.
    SceneManager writer(MakeTestScene);
    ASSERT_TRUE(writer.InitSaveData());
    writer.SaveData.Progress = {kResumable, "", ""};
    ASSERT_TRUE(writer.SaveData.Save("3"));
    sm.emplace(Make);
    sm->GoTo("plain", "", "");
    ASSERT_TRUE(sm->Update());
    sm->SaveData.Chapter = "before the load";
  }
  void TearDown() override {
    (void)game::resource::CurrentMusicPlayer.Close();
    (void)Sound().Close();
    game::platform::Reset();
    SceneTest::TearDown();
  }

  // One tick and its frame.
  engine::Result<void> Step() {
    auto r = sm->Update();
    sm->Draw(*screen);
    return r;
  }

  std::string RecordFile() const { return ReadFile(fs::path(game::savedata::Dir()) / "global.json"); }
  bool HasAutosave() const { return fs::exists(fs::path(game::savedata::Dir()) / "auto.json"); }

  std::optional<SceneManager> sm;
  std::optional<engine::Image> screen;
};

struct Case {
  const char* name;
  Arming arming;
  std::string why;  // the refusal
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Refused : public Trial, public testing::WithParamInterface<Case> {};

TEST_P(Refused, ARefusedLoadLeavesNoTrace) {
  const Case& c = GetParam();
  Armed() = c.arming;
  auto& music = game::resource::CurrentMusicPlayer;
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "a held track" : "a playing track");
    // A file of its own each time: a refused one stays refused.
    Data record;
    ASSERT_TRUE(record.Load("3", nullptr));
    ASSERT_TRUE(record.Save("3"));
    ASSERT_TRUE(music.SetMusic("title", "title"));
    if (held) music.Hold(true);
    const engine::audio::Player before = music.AudioPlayer();
    const auto global = game::savedata::global::Get();
    const std::string file = RecordFile();
    auto* asker = CurrentAs<Asker>(*sm);
    ASSERT_NE(asker, nullptr);
    asker->menu.LoadSlot = 3;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Step());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(sm->Current(), asker);
    EXPECT_NE(log.find("failed to load data from slot 3: "), std::string::npos) << log;
    EXPECT_NE(log.find("its scene failed as it was resumed: " + c.why), std::string::npos) << log;
    EXPECT_EQ(sm->SaveData.Chapter, "before the load");
    // The music as it was, the same track going on (or still held).
    EXPECT_EQ(music.CurrentKey(), "title.title");
    EXPECT_EQ(music.IsHeld(), held);
    EXPECT_EQ(before.IsPlaying(), !held);
    EXPECT_FALSE(before.IsClosed());
    // The loaded scene's own sound never sounded, and is gone.
    EXPECT_TRUE(Sound().IsClosed());
    EXPECT_EQ(before.IsSounding(), !held);
    // Nothing reached the platform or a file.
    EXPECT_EQ(FakeStore::achievements, std::vector<std::string>{});
    EXPECT_EQ(game::savedata::global::Get(), global);
    EXPECT_EQ(RecordFile(), file);
    EXPECT_FALSE(HasAutosave());
    // The player's own music is theirs again: closing it closes that track.
    ASSERT_TRUE(music.Close());
    EXPECT_TRUE(before.IsClosed());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failing, Refused,
    testing::Values(Case{"FaultAtTheUpdate", {FailAt::Update, false}, "panic: made to fail"},
                    Case{"ErrorAtTheUpdate", {FailAt::UpdateError, false}, "failed to update current scene: made to fail"},
                    Case{"FaultAtTheDrawing", {FailAt::Draw, false}, "panic: made to fail"},
                    Case{"TheNextScenesUpdate", {FailAt::Update, true}, "panic: made to fail"},
                    Case{"TheNextScenesDrawing", {FailAt::Draw, true}, "panic: made to fail"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Taken at the tick after its scene's first drawing: then everything the
// trial held back is done, once.
class Taken : public Trial, public testing::WithParamInterface<bool> {};

TEST_P(Taken, ATakenLoadDoesWhatItHeldOnce) {
  auto& music = game::resource::CurrentMusicPlayer;
  const bool hops = GetParam();
  Armed() = {FailAt::Never, hops};
  ASSERT_TRUE(music.SetMusic("title", "title"));
  const engine::audio::Player before = music.AudioPlayer();
  CurrentAs<Asker>(*sm)->menu.LoadSlot = 3;
  const std::string file = RecordFile();
  // The load, the scene's first update and drawing, and for a change of
  // scene the next scene's: still on trial.
  const int trial_ticks = hops ? 3 : 2;
  for (int i = 0; i < trial_ticks; ++i) {
    ASSERT_TRUE(Step());
    EXPECT_TRUE(before.IsSounding());
    EXPECT_FALSE(Sound().IsSounding());
    EXPECT_EQ(FakeStore::achievements, std::vector<std::string>{});
    EXPECT_EQ(RecordFile(), file);
    EXPECT_FALSE(HasAutosave());
  }
  ASSERT_NE(CurrentAs(*sm), nullptr);
  EXPECT_EQ(CurrentAs(*sm)->made.name, hops ? "savable" : kResumable);
  ASSERT_TRUE(Step());
  EXPECT_EQ(music.CurrentKey(), "day.sax");
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_TRUE(before.IsClosed());
  EXPECT_TRUE(Sound().IsSounding());
  EXPECT_EQ(FakeStore::achievements, std::vector<std::string>{"AKARI_EATS_CAKE"});
  EXPECT_TRUE(game::savedata::global::Get().AttemptMap.count("vuze"));
  EXPECT_NE(RecordFile().find("\"vuze\": true"), std::string::npos) << RecordFile();
  EXPECT_EQ(HasAutosave(), hops);
  if (hops) {
    Data autosave;
    ASSERT_TRUE(autosave.Load("auto", nullptr));
    EXPECT_EQ(autosave.Progress, (game::savedata::Progress{"savable", "9", ""}));
    EXPECT_EQ(autosave.Chapter, "written by endroll");  // the scene that changed writes its part
  }
}

INSTANTIATE_TEST_SUITE_P(Loads, Taken, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ChangingSceneAtOnce" : "Staying"; });

// A quit on the loaded scene's first tick ends the run as any quit does.
TEST_F(Trial, AQuitAtTheFirstTickIsPassedOn) {
  Armed() = {FailAt::Never, false};
  CurrentAs<Asker>(*sm)->menu.LoadSlot = 3;
  ASSERT_TRUE(Step());
  CurrentAs(*sm)->step = [](SceneManager&, TestScene&) -> engine::Result<void> { return engine::Fail(engine::Termination()); };
  auto r = sm->Update();
  ASSERT_FALSE(r);
  EXPECT_TRUE(engine::IsTermination(r.error()));
  // Never taken: what it did goes with the run, and nothing stays held.
  EXPECT_FALSE(Sound().IsSounding());
  sm.reset();
  EXPECT_TRUE(Sound().IsClosed());
  auto after = engine::audio::NewPlayerFromBytes(std::make_shared<const std::vector<std::uint8_t>>(64, std::uint8_t{1}));
  after.Play();
  EXPECT_TRUE(after.IsSounding());
  (void)after.Close();
  game::platform::SetAchievement("ENDLESS");
  EXPECT_EQ(FakeStore::achievements, std::vector<std::string>{"ENDLESS"});
}

}  // namespace
}  // namespace scenetest::trials
