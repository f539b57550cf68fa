#include "game/scene/basic.hpp"

#include <gtest/gtest.h>

#include "game/fx/fx.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/cursor.hpp"
#include "game/scene/scenemanager.hpp"
#include "game/state/basic/basic.hpp"
#include "story_scene_fixture.hpp"

namespace {

// The story scene for "basic"; any other scene is a plain stand-in.
class StorySceneTest : public scenetest::StorySceneFixture {
 protected:
  StorySceneTest() : StorySceneFixture("basic") {}
};

TEST_F(StorySceneTest, ProloguePlaysToItsGotoAndWritesTheAutosave) {
  sm.GoTo("basic", "prologue", "");
  auto* scene = dynamic_cast<game::scene::Basic*>(sm.Current());
  ASSERT_NE(scene, nullptr);
  auto first = Step(storytest::Idle());
  ASSERT_TRUE(first) << first.error().Message();
  ASSERT_NE(scene->Drawer(), nullptr);
  EXPECT_EQ(std::get<game::script::Say>(scene->State().Scripter.Current()).SpeakerID, "m");
  EXPECT_FALSE(scene->State().IsFooterIconsDisabled);

  // Click until the story leaves; nothing else but clicks and time.
  int ticks = 0;
  bool pressed = false;
  // (A scene's address may be reused by the next one: the record names it.)
  while (sm.SaveData.Progress.SceneID == "prologue" && ticks < 3000) {
    pressed = !pressed;
    auto r = Step(storytest::MouseAt(10, 10, pressed));
    ASSERT_TRUE(r) << r.error().Message();
    ++ticks;
  }
  ASSERT_NE(sm.SaveData.Progress.SceneID, "prologue") << "the prologue never left";
  // On to the first chapter's card.
  EXPECT_EQ(sm.SaveData.Progress.SceneName, "basic");
  EXPECT_EQ(sm.SaveData.Progress.SceneID, "chapter1");
  EXPECT_EQ((sm.SaveData.ObjectMap[{"omamori", ""}]), 1);
  EXPECT_EQ(sm.SaveData.Chapter, "prologue");
  EXPECT_TRUE(sm.SaveData.Backlog.empty());
  EXPECT_FALSE(game::scene::isAllCursorHidden);

  game::savedata::Data saved;
  auto r = saved.Load("auto");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(saved.Progress.SceneName, "basic");
  EXPECT_EQ(saved.Progress.SceneID, "chapter1");
  EXPECT_EQ((saved.ObjectMap[{"omamori", ""}]), 1);
  EXPECT_NE(std::find(saved.KnownCharacters.begin(), saved.KnownCharacters.end(), "moko"), saved.KnownCharacters.end());
}

TEST_F(StorySceneTest, EndingsHideTheCursorUntilTheSceneChanges) {
  sm.GoTo("basic", "ending_g", "");
  auto* scene = dynamic_cast<game::scene::Basic*>(sm.Current());
  ASSERT_TRUE(Step(storytest::Idle()));
  EXPECT_TRUE(scene->State().IsIntro);
  EXPECT_FALSE(game::scene::isAllCursorHidden);
  // Past the card and the lines up to the finger.
  bool pressed = false;
  for (int i = 0; i < 400 && !scene->State().IsAllCursorHidden(); ++i) {
    pressed = !pressed;
    ASSERT_TRUE(Step(storytest::MouseAt(10, 10, pressed)));
  }
  ASSERT_TRUE(scene->State().IsAllCursorHidden());
  EXPECT_TRUE(game::scene::isAllCursorHidden);
  EXPECT_TRUE(std::holds_alternative<game::script::Finger>(scene->State().Scripter.Current()));
  // Press on the target once presses count; the outro then runs to the goto.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Step(storytest::MouseAt(912, 468)));
  ASSERT_TRUE(Step(storytest::MouseAt(912, 468, true)));
  ASSERT_TRUE(Step(storytest::MouseAt(912, 468, false)));
  for (int i = 0; i < 180 + 30 && sm.Current() == scene; ++i) ASSERT_TRUE(Step(storytest::Idle()));
  ASSERT_NE(sm.Current(), scene);
  EXPECT_FALSE(game::scene::isAllCursorHidden);
  EXPECT_EQ(sm.SaveData.Progress.SceneName, "basic");
  EXPECT_EQ(sm.SaveData.Progress.SceneID, "ending_g2");
}

}  // namespace
