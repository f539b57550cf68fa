// The whole game driven tick by tick with scripted input, for the tests of
// the front-end screens: the real scene table, except that the story scene
// is a recording stand-in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/game.hpp"
#include "game/scene/scene_fixture.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"
#include "../stepper.hpp"

namespace frontendtest {

using namespace scenetest;

inline std::unique_ptr<game::scene::Scene> MakeFrontendScene(const std::string& name, const std::string& id,
                                                             const std::string& variant) {
  if (name == "basic") return std::make_unique<TestScene>(Made{name, id, variant});
  return game::scene::MakeScene(name, id, variant);
}

class FrontendTest : public SceneTest {
 protected:
  explicit FrontendTest(game::scene::SceneFactory make = MakeFrontendScene) : g(std::move(make)) {}

  void SetUp() override {
    SceneTest::SetUp();
    auto& s = game::settings::Current();
    s.Fullscreen = false;
    s.Resolution = s.WindowedResolution = "1920x1080";
    s.Lang = "en";
    ASSERT_TRUE(game::util::LoadUIText(s.Lang));
    ASSERT_TRUE(game::savedata::global::Load());
    game::util::input::Reset();
    raw = engine::RawInput{};
  }
  void TearDown() override {
    engine::ClearScriptedInput();
    game::util::input::Reset();
    SceneTest::TearDown();
  }

  game::scene::SceneManager& sm() { return *g.SceneManager; }
  template <class T>
  T* current() {
    return g.SceneManager ? dynamic_cast<T*>(g.SceneManager->Current()) : nullptr;
  }

  // One tick; the update's result.
  engine::Result<void> Tick(bool draw = false) {
    engine::SetScriptedInput(raw);
    return engine::StepGame(g, draw);
  }
  void Step(bool draw = false) {
    auto r = Tick(draw);
    ASSERT_TRUE(r) << r.error().Message();
  }
  void Idle(int ticks) {
    for (int i = 0; i < ticks; ++i) Step();
  }
  // Pointer at a point in screen pixels; one tick.
  void Move(double x, double y) {
    raw.cursor_x = x;
    raw.cursor_y = y;
    Step();
  }
  // The left button held for one tick; the release lands on the second.
  void Click() {
    raw.mouse[int(engine::MouseButton::Left)] = true;
    Step();
    raw.mouse[int(engine::MouseButton::Left)] = false;
    Step();
  }
  void ClickAt(double x, double y) {
    Move(x, y);
    Click();
  }
  // The scene-change key (Enter) pressed and released: two ticks.
  void Enter() {
    raw.keys[int(engine::Key::Enter)] = true;
    Step();
    raw.keys[int(engine::Key::Enter)] = false;
    Step();
  }
  void Screenshot(const std::string& name) { gametest::SaveScreenshot("frontend_" + name); }

  game::scene::Game g;
  engine::RawInput raw;
};

}  // namespace frontendtest
