// Scripted ticks for the window tests: a tiny game whose update reads the
// input and runs the window under test, driven by the engine's scripted
// input, with the interface sounds that play collected by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <array>
#include <cmath>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/platform/platform.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"
#include "game/windowstate/sound.hpp"
#include "support/portable.hpp"

namespace windows_test {

class Host : public engine::Game {
 public:
  std::function<engine::Result<void>()> update = [] { return engine::Result<void>{}; };
  std::function<void(engine::Image&)> draw = [](engine::Image&) {};

  engine::Result<void> Update() override {
    game::util::input::Update();
    return update();
  }
  void Draw(engine::Image& screen) override { draw(screen); }
  void Layout(int, int, int* w, int* h) override {
    const auto& r = game::settings::Current().Resolution;
    *w = game::settings::Width(r);
    *h = game::settings::Height(r);
  }
};

inline std::string SoundName(const game::util::FX& s) {
  if (&s == &game::fx::Hover) return "hover";
  if (&s == &game::fx::Submit) return "submit";
  if (&s == &game::fx::Select) return "select";
  if (&s == &game::fx::Cancel) return "cancel";
  return "other";
}

// Day units to screen pixels at the current resolution.
inline double Px(double day) { return day * game::settings::Width(game::settings::Current().Resolution) / 960.0; }
inline std::int64_t D(double day) { return game::constant::pixel::ToInt(Px(day)); }

// The defaults, in English, in a window at 1920x1080.
inline void UseTestSettings() {
  auto& s = game::settings::Current();
  s = game::settings::Defaults();
  s.Lang = "en";
  s.Fullscreen = false;
  s.Resolution = "1920x1080";
}

// Starts a store client that says the game runs on the handheld device.
inline void PretendHandheld() {
  game::platform::Client client;
  client.InitFlat = [](char*) { return 0; };
  client.Utils = []() -> void* { return reinterpret_cast<void*>(1); };
  client.IsSteamRunningOnSteamDeck = [](void*) { return true; };
  ASSERT_TRUE(game::platform::InitWithClient(client));
}

// Pixel checks that do not depend on the stand-in pictures' details.
inline constexpr engine::Color kBehind{0, 200, 0, 255};  // what the tests fill the screen with
// kBehind under the windows' dimming (black at alpha 150).
inline engine::Color Dimmed() { return {0, std::uint8_t(std::lround(200.0 * 105 / 255)), 0, 255}; }
inline bool Near(engine::Color a, engine::Color b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
inline engine::Color At(const engine::Pixmap& p, std::int64_t x, std::int64_t y) { return p.At(int(x), int(y)); }
// The mean colour of a box given in day units, one number per channel.
inline std::array<long, 3> Mean(const engine::Pixmap& p, double l, double t, double r, double b) {
  std::array<long, 3> sum{};
  long n = 0;
  for (auto y = D(t); y < D(b); ++y) {
    for (auto x = D(l); x < D(r); ++x) {
      auto c = At(p, x, y);
      sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, ++n;
    }
  }
  for (auto& v : sum) v /= n;
  return sum;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    saved_ = game::settings::Current();
    game::settings::Current().Resolution = "1920x1080";
    game::util::input::Reset();
    game::windowstate::SetSoundListener([this](const game::util::FX& s) { sounds.push_back(SoundName(s)); });
    // A neutral tick, so nothing held carries over from another test.
    raw = engine::RawInput{};
    Step();
    sounds.clear();
  }
  void TearDown() override {
    game::platform::Reset();
    game::windowstate::SetSoundListener(nullptr);
    engine::ClearScriptedInput();
    game::util::input::Reset();
    game::settings::Current() = saved_;
  }

  // One tick with the current raw state.
  void Step(bool draw = false) {
    engine::SetScriptedInput(raw);
    auto r = engine::StepGame(host, draw);
    ASSERT_TRUE(r) << r.error().Message();
  }
  void Idle(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) Step();
  }
  // Moves the pointer to a point in day units; takes one tick.
  void Move(double x, double y) {
    raw.cursor_x = Px(x);
    raw.cursor_y = Px(y);
    Step();
  }
  // Presses and releases the left button where the pointer is.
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
  void Key(engine::Key k) {
    raw.keys[int(k)] = true;
    Step();
    raw.keys[int(k)] = false;
    Step();
  }
  // Presses and releases a button of a connected standard pad.
  void Pad(int button) {
    PlugPad();
    raw.gamepads[0].buttons[std::size_t(button)] = true;
    Step();
    raw.gamepads[0].buttons[std::size_t(button)] = false;
    Step();
  }
  void PlugPad() {
    if (raw.gamepads.empty()) raw.gamepads.push_back({0, "Xbox Wireless Controller", {}, {}});
  }

  static constexpr int kPadForward = 0, kPadBack = 1, kPadUp = 12, kPadDown = 13, kPadLeft = 14, kPadRight = 15;

  Host host;
  engine::RawInput raw;
  std::vector<std::string> sounds;

 private:
  game::settings::Settings saved_;
};

// A private configuration folder for the settings and save files.
class TempConfig {
 public:
  TempConfig() : dir_(tmp_.Path()), config_(dir_) {}
  std::filesystem::path Settings() const { return dir_ / "ORIHA" / "settings.json"; }
  std::filesystem::path Saves(const std::string& lang) const { return dir_ / "ORIHA" / "SavesDir" / lang; }

 private:
  testing_support::TempDir tmp_{"oriha-windows"};
  std::filesystem::path dir_;
  testing_support::ConfigFolderOverride config_;
};

}  // namespace windows_test
