// Shared set-up of the night drawer tests: a night state from script text,
// its drawer updated with a copy after every tick, and 1920x1080 frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/random.hpp"
#include "game/drawer/night/night.hpp"
#include "game/savedata/global/global.hpp"
#include "game/state/night/night.hpp"
#include "../../state/night/night_fixture.hpp"

namespace nightdraw {

using game::state::night::Night;
using storytest::Idle;
using storytest::MouseAt;

inline const std::string kMisc =
    "misc,desk-scold,wrong_answer\ncake,desk-up\naction,\nq,sorry,sorry\ns,angry,Wrong!\njump,origin\n"
    "misc,desk-scold,silent\ns,angry,Speak!\njump,origin\n"
    "misc,desk-scold,early\ns,angry,Too soon!\njump,origin\n"
    "misc,desk-scold,noisy\ns,angry,Hush!\njump,origin\n";

class NightDrawTest : public nighttest::NightTest {
 protected:
  void SetUp() override {
    NightTest::SetUp();
    engine::random::Seed(11);
  }

  // Loads the night from script text and makes its drawer; s must stay put.
  void LoadNight(Night& s, const std::string& text, const std::string& misc = kMisc) {
    NightTest::LoadNight(s, text, misc);
    auto d = game::drawer::night::NewNight();
    ASSERT_TRUE(d) << d.error().Message();
    drawer.emplace(std::move(*d));
  }
  // The drawer's Update after the state's, as the scene runs them.
  void AfterUpdate(Night& s) override {
    auto d = drawer->Update(s);
    ASSERT_TRUE(d) << d.error().Message();
  }
  bool TickUntil(Night& s, const std::function<bool()>& pred, int max = 3000, const engine::RawInput& in = Idle()) {
    return NightTest::TickUntil(s, pred, max, in);
  }
  // Past the intro screen: a click in the start area, then its fade.
  void Start(Night& s) {
    Tick(s);
    Tick(s);
    Click(s, 960, 540);
    ASSERT_TRUE(TickUntil(s, [&] { return !s.IsIntro; }, 100));
  }

  engine::Pixmap Shot() {
    auto screen = engine::Image::New(1920, 1080);
    drawer->Draw(screen);
    return screen.ReadPixels();
  }

  std::optional<game::drawer::night::Night> drawer;
};

// Counts the pixels of a rectangle that pass the test.
inline int Count(const engine::Pixmap& p, int x0, int y0, int x1, int y1,
                 const std::function<bool(engine::Color)>& test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (test(p.At(x, y))) ++n;
  return n;
}

inline bool IsLevel(engine::Color c, int v) { return c.r == v && c.g == v && c.b == v; }
inline bool IsWhite(engine::Color c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; }

}  // namespace nightdraw
