#include "game/scene/midnight.hpp"

#include <gtest/gtest.h>

#include "game/scene/scenemanager.hpp"
#include "../state/midnight/phone_fixture.hpp"
#include "scene_driver.hpp"

namespace {

using game::scene::SceneManager;

using scenetest::Plain;

std::unique_ptr<game::scene::Scene> Make(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "midnight") return game::scene::MakeScene(name, id, variant);
  return std::make_unique<Plain>();
}

// The phone is tested at 1280x720.
struct Driver : scenetest::Driver {
  Driver() : scenetest::Driver(1280, 720) {}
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

  SceneManager sm{Make};
  Driver driver;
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

TEST_F(MidnightSceneTest, EmptySceneIDFailsTheLoad) {
  sm.GoTo("midnight", "", "");
  auto r = Run(phonetest::Idle());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("failed to load midnight state: "), std::string::npos) << r.error().Message();
}

}  // namespace
