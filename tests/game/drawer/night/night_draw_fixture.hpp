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
#include "game/script/loader.hpp"
#include "game/state/night/night.hpp"
#include "../../state/basic/story_fixture.hpp"

namespace nightdraw {

using game::state::night::Night;
using storytest::Idle;
using storytest::MouseAt;

inline const std::string kMisc =
    "misc,desk-scold,wrong_answer\ncake,desk-up\naction,\nq,sorry,sorry\ns,angry,Wrong!\njump,origin\n"
    "misc,desk-scold,silent\ns,angry,Speak!\njump,origin\n"
    "misc,desk-scold,early\ns,angry,Too soon!\njump,origin\n"
    "misc,desk-scold,noisy\ns,angry,Hush!\njump,origin\n";

class NightDrawTest : public storytest::StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    ASSERT_TRUE(game::savedata::global::Load());
    engine::random::Seed(11);
    record.Progress = game::savedata::Progress{"night", "1", ""};
  }

  // Loads the night from script text and makes its drawer; s must stay put.
  void LoadNight(Night& s, const std::string& text, const std::string& misc = kMisc) {
    auto fs = std::make_shared<game::script::MemoryFs>();
    const std::string name = record.Progress.Variant.empty() ? record.Progress.SceneID : record.Progress.Variant;
    fs->SetScript("en", "night_" + name + ".csv", text).SetScript("en", "nightmisc.csv", misc);
    s.Loader = std::make_shared<game::script::NightCsvLoader>(fs);
    auto r = s.Load(record);
    ASSERT_TRUE(r) << r.error().Message();
    auto d = game::drawer::night::NewNight();
    ASSERT_TRUE(d) << d.error().Message();
    drawer.emplace(std::move(*d));
  }

  // One tick as the scene runs it: Load, Update, then the drawer's Update.
  void Tick(Night& s, const engine::RawInput& in = Idle()) {
    engine::SetScriptedInput(in);
    stepper.update = [&] {
      auto l = s.Load(record);
      ASSERT_TRUE(l) << l.error().Message();
      auto u = s.Update();
      ASSERT_TRUE(u) << u.error().Message();
      auto d = drawer->Update(s);
      ASSERT_TRUE(d) << d.error().Message();
    };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  void Click(Night& s, double x, double y) {
    Tick(s, MouseAt(x, y, true));
    Tick(s, MouseAt(x, y, false));
  }
  bool TickUntil(Night& s, const std::function<bool()>& pred, int max = 3000,
                 const engine::RawInput& in = Idle()) {
    for (int i = 0; i < max; ++i) {
      if (pred()) return true;
      Tick(s, in);
      if (HasFatalFailure()) return false;
    }
    return pred();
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
