#include "game/scene/midnight.hpp"

#include <gtest/gtest.h>

#include "game/scene/scenemanager.hpp"
#include "../state/midnight/phone_fixture.hpp"
#include "scene_driver.hpp"

namespace {

using game::scene::SceneManager;

using scenetest::Plain;

std::unique_ptr<game::scene::Scene> MidnightOrPlain(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "midnight") return game::scene::MakeScene(name, id, variant);
  return std::make_unique<Plain>();
}

// The phone is tested at 1280x720.
struct Driver720 : scenetest::Driver {
  Driver720() : scenetest::Driver(1280, 720) {}
};

class MidnightSceneTest : public phonetest::PhoneTest {
 protected:
  void SetUp() override {
    PhoneTest::SetUp();
    driver.sm = &sm;
    ASSERT_TRUE(sm.InitSaveData());
  }
  engine::Result<void> Run(const engine::RawInput& in, bool draw = true) {
    engine::SetScriptedInput(in);
    return engine::StepGame(driver, draw);
  }
  game::scene::Midnight* Phone() { return dynamic_cast<game::scene::Midnight*>(sm.Current()); }

  SceneManager sm{MidnightOrPlain};
  Driver720 driver;
};

// From the home screen of day 1: down twice to the bottom row, right twice
// to "next", a press and release of Z, then the outro until day 2.
TEST_F(MidnightSceneTest, DayOneNextEntersDayTwoAfterTheOutro) {
  sm.GoTo("midnight", "1", "");
  ASSERT_NE(Phone(), nullptr);
  auto first = Run(phonetest::Idle());
  ASSERT_TRUE(first) << first.error().Message();
  ASSERT_NE(Phone()->Drawer(), nullptr);
  ASSERT_EQ(Phone()->State().Hierarchy.size(), 1u);
  EXPECT_EQ(game::resource::CurrentMusicPlayer.CurrentMusicInfo().ID, "midnight");
  for (int i = 0; i < 40; i++) ASSERT_TRUE(Run(phonetest::Idle(), i == 39));
  phonetest::Screenshot("home");

  for (auto key : {engine::Key::ArrowDown, engine::Key::ArrowDown, engine::Key::ArrowRight, engine::Key::ArrowRight}) {
    ASSERT_TRUE(Run(phonetest::KeyHeld(key)));
    ASSERT_TRUE(Run(phonetest::Idle()));
  }
  const auto& home = Phone()->State().currentLevel();
  EXPECT_EQ(home.CursorX, 2);
  EXPECT_EQ(home.CursorY, 2);
  ASSERT_TRUE(Run(phonetest::KeyHeld(engine::Key::Z)));
  ASSERT_TRUE(Run(phonetest::Idle()));  // released: "next"
  ASSERT_TRUE(Phone()->State().HasDestination());

  int ticks = 0;
  while (Phone() != nullptr && ticks < 400) {
    auto r = Run(phonetest::Idle(), ticks == 60);
    ASSERT_TRUE(r) << r.error().Message();
    if (ticks == 60) phonetest::Screenshot("outro");
    ++ticks;
  }
  ASSERT_EQ(Phone(), nullptr) << "the phone never left";
  // Set in the release tick, out from the next, left 150 ticks later.
  EXPECT_EQ(ticks, 151);
  EXPECT_EQ(sm.SaveData.Progress.SceneName, "day");
  EXPECT_EQ(sm.SaveData.Progress.SceneID, "2");
  EXPECT_EQ(sm.SaveData.Progress.Variant, "");
}

// The music starts to fade 90 ticks after "next" and is silent and closed
// when the phone leaves, 151 ticks after.
TEST_F(MidnightSceneTest, TheMusicFadesOutBeforeThePhoneLeaves) {
  sm.GoTo("midnight", "2", "");
  for (int i = 0; i < 5; i++) ASSERT_TRUE(Run(phonetest::Idle(), false));
  auto& player = game::resource::CurrentMusicPlayer;
  ASSERT_TRUE(player.IsPlaying());
  player.Mute(0);  // whatever an earlier test left
  ASSERT_TRUE(Phone()->MutableState().goToNextDay());  // as "next" does in a tick
  const double full = player.AudioPlayer().Volume();
  ASSERT_GT(full, 0);
  std::vector<double> volume;
  while (Phone() != nullptr && volume.size() < 400) {
    ASSERT_TRUE(Run(phonetest::Idle(), false));
    volume.push_back(player.IsPlaying() ? player.AudioPlayer().Volume() : -1);
  }
  ASSERT_EQ(volume.size(), 151u);
  // The music player runs before the phone in a tick: the fade asked for in
  // the phone's 90th tick shows from the next one.
  for (std::size_t t = 0; t < 91; t++) EXPECT_DOUBLE_EQ(volume[t], full) << "tick " << t;
  EXPECT_LT(volume[91], full);
  EXPECT_GT(volume[91], 0);
  EXPECT_EQ(volume.back(), -1) << "closed when leaving";
}

// The system menu opened from the phone saves into a slot (with the phone's
// own fields) and loads from one, entering the loaded scene afresh.
TEST_F(MidnightSceneTest, SlotSaveAndLoadFromThePhonesMenu) {
  sm.SaveData.Progress = {"midnight", "4", ""};
  sm.GoTo("midnight", "4", "");
  ASSERT_TRUE(Run(phonetest::Idle()));
  ASSERT_NE(Phone(), nullptr);
  Phone()->MutableState().RovezoStats.HighScore = 777;
  Phone()->MutableState().MenuWindow.SaveSlot = 2;
  auto saved = Run(phonetest::Idle());
  ASSERT_TRUE(saved) << saved.error().Message();
  const auto& menu = Phone()->State().MenuWindow;
  EXPECT_EQ(menu.SaveSlot, 0);
  ASSERT_NE(menu.Slots, nullptr);
  EXPECT_EQ(menu.Slots->count(2), 1u);
  game::savedata::Data slot;
  ASSERT_TRUE(slot.Load("2"));
  EXPECT_EQ(slot.Progress.SceneName, "midnight");
  EXPECT_EQ(slot.Progress.SceneID, "4");
  EXPECT_EQ(slot.Rovezo.HighScore, 777);

  // Played on, then the slot loaded back.
  Phone()->MutableState().RovezoStats.HighScore = 5;
  sm.SaveData.Rovezo.HighScore = 5;
  const auto* before = Phone();
  Phone()->MutableState().MenuWindow.LoadSlot = 2;
  auto loaded = Run(phonetest::Idle());
  ASSERT_TRUE(loaded) << loaded.error().Message();
  EXPECT_EQ(sm.SaveData.Rovezo.HighScore, 777);
  ASSERT_NE(Phone(), nullptr);
  EXPECT_NE(Phone(), before);
  EXPECT_FALSE(Phone()->State().IsLoaded);
  EXPECT_EQ(Phone()->ID, "4");
  ASSERT_TRUE(Run(phonetest::Idle()));
  EXPECT_EQ(Phone()->State().RovezoStats.HighScore, 777);
}

TEST_F(MidnightSceneTest, EmptySceneIDFailsTheLoad) {
  sm.GoTo("midnight", "", "");
  auto r = Run(phonetest::Idle());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("failed to load midnight state: "), std::string::npos) << r.error().Message();
}

}  // namespace
