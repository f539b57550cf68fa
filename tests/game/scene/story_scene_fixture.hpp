// A story test that runs a scene manager: the one scene kind under test is
// made for real, every other is a plain stand-in, the global record and a
// fresh live record are loaded, and each Step is one tick at 1920x1080.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "game/savedata/global/global.hpp"
#include "game/scene/scene.hpp"
#include "game/scene/scenemanager.hpp"
#include "../state/basic/story_fixture.hpp"
#include "scene_driver.hpp"

namespace scenetest {

class StorySceneFixture : public storytest::StoryTest {
 protected:
  explicit StorySceneFixture(std::string real)
      : sm{[real = std::move(real)](const std::string& name, const std::string& id,
                                    const std::string& variant) -> std::unique_ptr<game::scene::Scene> {
          if (name == real) return game::scene::MakeScene(name, id, variant);
          return std::make_unique<Plain>();
        }} {}
  void SetUp() override {
    StoryTest::SetUp();
    ASSERT_TRUE(game::savedata::global::Load());
    driver.sm = &sm;
    ASSERT_TRUE(sm.InitSaveData());
  }
  engine::Result<void> Step(const engine::RawInput& in, bool draw = false) {
    engine::SetScriptedInput(in);
    return engine::StepGame(driver, draw);
  }

  game::scene::SceneManager sm;
  Driver driver;
};

}  // namespace scenetest
