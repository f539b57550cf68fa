// Shared set-up of the story scene tests: English tables, a 1920x1080
// screen, a throw-away configuration folder and tick-by-tick input.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/loader.hpp"
#include "game/settings/settings.hpp"
#include "game/state/basic/basic.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"
#include "../../stepper.hpp"
#include "../../tempconfig.hpp"

namespace storytest {

using gametest::Idle;
using gametest::KeyHeld;
using gametest::Stepper;

inline engine::RawInput MouseAt(double x, double y, bool left = false) {
  engine::RawInput r;
  r.cursor_x = x;
  r.cursor_y = y;
  r.mouse[static_cast<int>(engine::MouseButton::Left)] = left;
  return r;
}
inline engine::RawInput Wheel(double y) {
  engine::RawInput r;
  r.wheel_y = y;
  return r;
}
inline engine::RawInput Pad(double ax, double ay, bool a = false) {
  engine::RawInput r;
  engine::RawGamepad g;
  g.id = 0;
  g.name = "Test Pad";
  g.axes[0] = ax;
  g.axes[1] = ay;
  g.buttons[0] = a;
  r.gamepads.push_back(g);
  return r;
}

class StoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(gametest::SetUpEnglish("1920x1080"));
    record.KnownCharacters = std::vector<std::string>{"zad"};
  }
  void TearDown() override { gametest::ResetInput(); }

  // Loads a story state from script text; the state must not move after.
  void LoadScript(game::state::basic::Basic& s, const std::string& text, const std::string& id = "test") {
    auto fs = std::make_shared<game::script::MemoryFs>();
    fs->SetScript("en", "basic/" + id + ".csv", text);
    s.Loader = std::make_shared<game::script::BasicCsvLoader>(fs);
    s.ID = id;
    auto r = s.Load(record);
    ASSERT_TRUE(r) << r.error().Message();
  }

  // One tick of the state with the given raw input.
  void Tick(game::state::basic::Basic& s, const engine::RawInput& in = Idle()) {
    engine::SetScriptedInput(in);
    stepper.update = [&] { s.Update(); };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  // A click: pressed on one tick, released on the next.
  void Click(game::state::basic::Basic& s, double x = 10, double y = 10) {
    Tick(s, MouseAt(x, y, true));
    Tick(s, MouseAt(x, y, false));
  }

  testing_support::TempConfig config{"en"};
  game::savedata::Data record;
  Stepper stepper;
};

// The text of the current spoken line.
inline std::string CurrentLine(const game::state::basic::Basic& s) {
  const auto* say = std::get_if<game::script::Say>(&s.Scripter.Current());
  return say ? say->Statement : "";
}

}  // namespace storytest
