#include "game/scene/cursor.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"
#include "support/portable.hpp"

namespace {

using game::scene::cursor;

// Runs the cursor alone, as the scene manager would at the end of each tick
// and of each frame.
class CursorGame : public engine::Game {
 public:
  engine::Result<void> Update() override {
    game::util::input::Update();  // the pad side is asked through the game's input package
    return c.update();
  }
  void Draw(engine::Image& screen) override { c.draw(screen); }
  void Layout(int, int, int* w, int* h) override {
    const auto& r = game::settings::Current().Resolution;
    *w = game::settings::Width(r);
    *h = game::settings::Height(r);
  }
  cursor c;
};

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    game::settings::Current().Resolution = "1920x1080";
    game::util::input::Reset();
    game::scene::showUniqueCursorPosition = false;
    game::scene::isAllCursorHidden = false;
    raw = {};
    raw.cursor_x = 100;
    raw.cursor_y = 100;
    step();  // settles the scripted state (and loads the cursor)
  }
  void TearDown() override {
    engine::ClearScriptedInput();
    game::util::input::Reset();
    game::scene::showUniqueCursorPosition = false;
  }

  void step() {
    engine::SetScriptedInput(raw);
    ASSERT_TRUE(engine::StepGame(g));
  }
  bool drawnAt(int x, int y) { return engine::LastScreen().At(x, y).a > 0; }

  CursorGame g;
  engine::RawInput raw;
};

TEST_F(CursorTest, HeldClickShowsDownThenUpForSevenTicks) {
  std::vector<std::string> seen;
  raw.mouse[static_cast<int>(engine::MouseButton::Left)] = true;
  for (int i = 0; i < 20; ++i) {
    step();
    seen.push_back(g.c.state());
  }
  raw.mouse[static_cast<int>(engine::MouseButton::Left)] = false;
  for (int i = 0; i < 9; ++i) {
    step();
    seen.push_back(g.c.state());
  }
  std::vector<std::string> want(20, "down");
  want.insert(want.end(), 7, "up");
  want.insert(want.end(), 2, "");
  EXPECT_EQ(seen, want);
}

// Inputs per tick and the state after each tick.
TEST_F(CursorTest, StateFollowsTheMouseAndThePadForwardButton) {
  struct Tick {
    bool mouse = false;
    bool pad = false;
    std::string want;
  };
  struct Case {
    std::string name;
    std::vector<Tick> ticks;
  };
  const std::vector<Case> cases = {
      {"one-tick click", {{true, false, "down"}, {false, false, "up"}, {false, false, "up"}}},
      {"pad forward", {{false, true, "down"}, {false, true, "down"}, {false, false, "up"}}},
      // A release and a press in one tick: the release wins.
      {"release with a pad press", {{true, false, "down"}, {false, true, "up"}, {false, true, "up"}}},
      {"press during up", {{true, false, "down"}, {false, false, "up"}, {true, false, "down"}}},
  };
  engine::RawGamepad pad;
  pad.id = 0;
  pad.name = "Xbox Controller";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 10; ++i) step();  // back to normal
    ASSERT_EQ(g.c.state(), "");
    for (const auto& t : c.ticks) {
      raw.mouse[static_cast<int>(engine::MouseButton::Left)] = t.mouse;
      pad.buttons[0] = t.pad;
      raw.gamepads = {pad};
      step();
      EXPECT_EQ(g.c.state(), t.want);
    }
    raw.mouse[static_cast<int>(engine::MouseButton::Left)] = false;
    raw.gamepads.clear();
  }
}

TEST_F(CursorTest, PlacementAndScaleFollowTheResolution) {
  struct Case {
    std::string resolution;
    std::vector<int> inside;   // x on the row y = 100
    std::vector<int> outside;
  };
  // The 16-pixel frame holds an ellipse centred on the point.
  const std::vector<Case> cases = {
      {"1920x1080", {87, 100, 112}, {82, 117}},
      {"2560x1440", {87, 100, 112}, {82, 117}},
      {"1280x720", {94, 100, 105}, {91, 108}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    game::settings::Current().Resolution = c.resolution;
    step();
    for (int x : c.inside) EXPECT_TRUE(drawnAt(x, 100)) << x;
    for (int x : c.outside) EXPECT_FALSE(drawnAt(x, 100)) << x;
  }
}

TEST_F(CursorTest, DrawnAtNinetyPercentOpacity) {
  step();
  const auto px = engine::LastScreen().At(100, 100);
  EXPECT_NEAR(px.a, 0.9 * 255, 3);
}

TEST_F(CursorTest, HideRules) {
  game::scene::isAllCursorHidden = true;
  step();
  EXPECT_FALSE(drawnAt(100, 100));
  game::scene::isAllCursorHidden = false;

  // A pad in use: only a published pad cursor is drawn.
  engine::RawGamepad pad;
  pad.id = 0;
  pad.name = "Xbox Controller";
  pad.buttons[0] = true;
  raw.gamepads = {pad};
  step();
  ASSERT_TRUE(game::util::input::UsingGamepad());
  EXPECT_FALSE(drawnAt(100, 100));
  game::scene::showUniqueCursorPosition = true;
  game::scene::cursorX = 300;
  game::scene::cursorY = 200;
  step();
  EXPECT_TRUE(drawnAt(300, 200));
  EXPECT_FALSE(drawnAt(100, 100));

  // Moving the mouse ends the pad's use: drawn at the mouse again.
  raw.cursor_x = 400;
  raw.cursor_y = 300;
  step();
  ASSERT_FALSE(game::util::input::UsingGamepad());
  EXPECT_TRUE(drawnAt(400, 300));
  EXPECT_FALSE(drawnAt(300, 200));
}

// HIDE_CURSOR=1 hides the cursor only with the development switch on.
TEST_F(CursorTest, HideCursorVariableNeedsTheDevelopmentSwitch) {
  struct Case {
    const char* debug;
    const char* hide;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"1", "1", false}, {"1", "0", true}, {"1", "11", true}, {nullptr, "1", true}, {"0", "1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.debug ? c.debug : "unset") + " " + c.hide);
    if (c.debug) {
      testing_support::SetEnv("DEBUG", c.debug);
    } else {
      testing_support::UnsetEnv("DEBUG");
    }
    testing_support::SetEnv("HIDE_CURSOR", c.hide);
    step();
    EXPECT_EQ(drawnAt(100, 100), c.drawn);
  }
  testing_support::UnsetEnv("DEBUG");
  testing_support::UnsetEnv("HIDE_CURSOR");
}

}  // namespace
