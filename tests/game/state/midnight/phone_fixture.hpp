// Shared set-up of the phone tests: English tables, a 1280x720 screen (one
// phone unit is two pixels), a throw-away configuration folder and
// tick-by-tick input.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/state/midnight/midnight.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"
#include "../../stepper.hpp"
#include "../../tempconfig.hpp"

namespace phonetest {

using gametest::Idle;
using gametest::KeyHeld;
using gametest::Stepper;

// The pointer at a point of the phone grid (two pixels per unit).
inline engine::RawInput PointerAt(double ux, double uy, bool left = false) {
  engine::RawInput r;
  r.cursor_x = ux * 2;
  r.cursor_y = uy * 2;
  r.mouse[static_cast<int>(engine::MouseButton::Left)] = left;
  return r;
}
inline engine::RawInput WheelBy(double y, engine::RawInput r = {}) {
  r.wheel_y = y;
  return r;
}
inline engine::RawInput PadButton(int button, bool held) {
  engine::RawInput r;
  engine::RawGamepad g;
  g.id = 0;
  g.name = "Test Pad";
  g.buttons[std::size_t(button)] = held;
  r.gamepads.push_back(g);
  return r;
}

inline void Screenshot(const std::string& name) { gametest::SaveScreenshot("midnight_" + name); }

class PhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(gametest::SetUpEnglish("1280x720"));
    ASSERT_TRUE(game::savedata::global::Load());
    // Every phone test starts without a track, whatever an earlier test left
    // playing or fading.
    ASSERT_TRUE(game::resource::CurrentMusicPlayer.SetMusic("title", "title"));
    ASSERT_TRUE(game::resource::CurrentMusicPlayer.Close());
  }
  void TearDown() override {
    // The engine keeps the last tick's buttons: one idle tick lets go of a
    // button the test ended holding, or the next test's first tick would
    // start with its release (a click).
    Step(Idle(), [] {});
    gametest::ResetInput();
    // A refusal's mute would otherwise carry into the next test's music.
    game::resource::CurrentMusicPlayer.Mute(0);
    (void)game::resource::CurrentMusicPlayer.Close();
  }

  // A loaded phone of a day; the record must outlive it.
  void LoadPhone(game::state::midnight::Midnight& m, const std::string& day) {
    m.ID = day;
    auto r = m.Load(record);
    ASSERT_TRUE(r) << r.error().Message();
  }
  // Runs f as one tick's update with the given raw input.
  void Step(const engine::RawInput& in, const std::function<void()>& f) {
    engine::SetScriptedInput(in);
    stepper.update = f;
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  void Tick(game::state::midnight::Midnight& m, const engine::RawInput& in = Idle()) {
    Step(in, [&] {
      auto r = m.Update();
      ASSERT_TRUE(r) << r.error().Message();
    });
  }

  testing_support::TempConfig config{"en"};
  game::savedata::Data record;
  Stepper stepper;
};

}  // namespace phonetest
