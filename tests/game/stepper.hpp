// Tick-by-tick driving of game code in tests: the engine steps one tick at a
// time with scripted input, English tables, a screen size of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/input.hpp"
#include "engine/graphics.hpp"
#include "engine/run.hpp"
#include "game/resource/resource.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace gametest {

// Runs one function per engine tick, after the game's input update.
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
inline engine::RawInput KeyHeld(engine::Key k, engine::RawInput r = {}) {
  r.keys[static_cast<int>(k)] = true;
  return r;
}

// No input held over from an earlier test, nor scripted for a later one.
inline void ResetInput() {
  engine::ClearScriptedInput();
  game::util::input::Reset();
}

// The headless engine at the given resolution, English tables and texts.
inline void SetUpEnglish(const std::string& resolution) {
  ASSERT_TRUE(engine::InitHeadless());
  game::settings::Current().Resolution = resolution;
  ASSERT_TRUE(game::resource::Load("en"));
  ASSERT_TRUE(game::util::LoadUIText("en"));
  ResetInput();
}

// Saves the last drawn screen as screenshots/NAME.png in the build folder for
// review, over opaque black as the window shows it.
inline void SaveScreenshot(const std::string& name) {
  const auto dir = std::filesystem::path(ORIHA_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  // Premultiplied colours are the colours over black.
  const engine::Image screen = engine::LastScreen();
  engine::Pixmap pixels{screen.Width(), screen.Height(), screen.ReadPremultiplied()};
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;
  auto r = engine::SavePNG(pixels, (dir / (name + ".png")).string());
  ASSERT_TRUE(r) << r.error().Message();
}

}  // namespace gametest
