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
#include "../../tempconfig.hpp"

namespace phonetest {

class Stepper : public engine::Game {
 public:
  std::function<void()> update;
  std::function<void(engine::Image&)> draw;
  engine::Result<void> Update() override {
    game::util::input::Update();
    if (update) update();
    return {};
  }
  void Draw(engine::Image& screen) override {
    if (draw) draw(screen);
  }
  void Layout(int, int, int* w, int* h) override {
    *w = game::settings::Width(game::settings::Current().Resolution);
    *h = game::settings::Height(game::settings::Current().Resolution);
  }
};

inline engine::RawInput Idle() { return engine::RawInput{}; }
// The pointer at a point of the phone grid (two pixels per unit).
inline engine::RawInput PointerAt(double ux, double uy, bool left = false) {
  engine::RawInput r;
  r.cursor_x = ux * 2;
  r.cursor_y = uy * 2;
  r.mouse[static_cast<int>(engine::MouseButton::Left)] = left;
  return r;
}
inline engine::RawInput KeyHeld(engine::Key k, engine::RawInput r = {}) {
  r.keys[static_cast<int>(k)] = true;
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

// Saves the last drawn screen into the build folder for review, over
// opaque black as the window shows it.
inline void Screenshot(const std::string& name) {
  const auto dir = std::filesystem::path(ORIHA_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  auto pixels = engine::LastScreen().ReadPixels();
  for (std::size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
    const unsigned a = pixels.rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c) pixels.rgba[i + c] = std::uint8_t(pixels.rgba[i + c] * a / 255);
    pixels.rgba[i + 3] = 255;
  }
  auto r = engine::SavePNG(pixels, (dir / ("midnight_" + name + ".png")).string());
  ASSERT_TRUE(r) << r.error().Message();
}

class PhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    game::settings::Current().Resolution = "1280x720";
    ASSERT_TRUE(game::resource::Load("en"));
    ASSERT_TRUE(game::util::LoadUIText("en"));
    ASSERT_TRUE(game::savedata::global::Load());
    engine::ClearScriptedInput();
    game::util::input::Reset();
    // Every phone test starts without a track, whatever an earlier test left
    // playing or fading.
    ASSERT_TRUE(game::resource::CurrentMusicPlayer.SetMusic("title", "title"));
    ASSERT_TRUE(game::resource::CurrentMusicPlayer.Close());
  }
  void TearDown() override {
    engine::ClearScriptedInput();
    game::util::input::Reset();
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
