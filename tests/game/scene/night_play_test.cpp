// Whole nights of the asset tree, played by a simple player that answers
// every question with an allowed word once the line is fully shown and
// keeps quiet otherwise: with the mouse alone, and with a gamepad alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/scene/night.hpp"
#include "game/scene/play_points.hpp"
#include "game/scene/scenemanager.hpp"
#include "game/util/debug.hpp"
#include "lib/assets.hpp"
#include "../state/night/night_fixture.hpp"
#include "scene_driver.hpp"

namespace {

using game::scene::SceneManager;
namespace sn = game::state::night;

using scenetest::Plain;

std::unique_ptr<game::scene::Scene> NightOrPlain(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "night") return game::scene::MakeScene(name, id, variant);
  return std::make_unique<Plain>();
}

using scenetest::Driver;

struct Start {
  std::string name;  // the start point, or the first night
  game::util::StartEntry entry;
};

std::vector<Start> Starts() {
  std::vector<Start> out = {{"night_1", {"night", "1", "", "midnight1"}}};
  for (const auto& [name, e] : game::util::StartPoints()) {
    if (e.SceneName == "night") out.push_back({name, e});
  }
  return out;
}


class NightPlay : public nighttest::NightTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    NightTest::SetUp();
    driver.sm = &sm;
  }
  engine::RawInput Input(bool pad, double x, double y, bool press) {
    if (!pad) return storytest::MouseAt(x, y, press);
    // Steer the virtual cursor there with the left stick.
    const auto& s = scene->State();
    const double dx = x - double(s.GamepadCursorX()), dy = y - double(s.GamepadCursorY());
    auto axis = [](double d) {
      if (std::abs(d) < 4) return 0.0;
      return std::clamp(d / 20.0, -1.0, 1.0);
    };
    auto r = storytest::Pad(axis(dx), axis(dy), press);
    r.cursor_x = 5;  // the mouse never moves
    r.cursor_y = 5;
    return r;
  }
  void Step(const engine::RawInput& in) {
    engine::SetScriptedInput(in);
    auto r = engine::StepGame(driver, false);
    ASSERT_TRUE(r) << r.error().Message();
  }
  bool StillNight() { return dynamic_cast<game::scene::Night*>(sm.Current()) == scene; }

  SceneManager sm{NightOrPlain};
  Driver driver;
  game::scene::Night* scene = nullptr;
};

TEST_P(NightPlay, EveryNightPlaysToItsMidnight) {
  const bool pad = GetParam();
  const auto starts = Starts();
  ASSERT_GT(starts.size(), 1u);  // the first night and the night start points
  std::size_t played = 0;
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    const std::string script = start.entry.Variant.empty() ? start.entry.ID : start.entry.Variant;
    // A missing script is a failure of its own night, not a reason to skip the others.
    if (!lib::Exists(lib::FsPath("scripts/prod/en/night_" + script + ".csv"))) {
      ADD_FAILURE() << "no night script night_" << script << " in the asset tree";
      continue;
    }
    auto [data, loaded] = game::savedata::New(start.entry.InitialData);
    ASSERT_TRUE(loaded) << loaded.error().Message();
    sm.SaveData = data;
    sm.SaveData.Progress = game::savedata::Progress{"night", start.entry.ID, start.entry.Variant};
    sm.GoTo("night", start.entry.ID, start.entry.Variant);
    scene = dynamic_cast<game::scene::Night*>(sm.Current());
    ASSERT_NE(scene, nullptr);

    double x = 960, y = 540;
    bool pressed = false;
    int ticks = 0;
    for (; ticks < 60000 && StillNight(); ++ticks) {
      const auto& s = scene->State();
      ASSERT_EQ(s.Death.Status, sn::DeathStatusAlive) << "died of " << s.Death.Reason << " at line " << s.Whisper.FullMsg;
      bool wantPress = false;
      if (s.IsIntro) {
        x = 960, y = 540;
        wantPress = s.IntroTick.GetState().empty() && s.IntroTick.Elapsed() >= 2;
      } else if (s.Answer.ID.empty() && s.Whisper.Status == sn::FullyVisible && s.Scripter.IsQuestion) {
        std::string answer;
        for (const auto& c : s.Scripter.Candidates) {
          if (c.IsAllowed && c.ID != "nop") {
            answer = c.ID;
            break;
          }
        }
        if (!answer.empty()) {
          if (auto t = playpoints::AnswerPoint(s, answer)) {
            x = t->first, y = t->second;
            const bool there = !pad || (std::abs(double(s.GamepadCursorX()) - x) < 4 && std::abs(double(s.GamepadCursorY()) - y) < 4);
            wantPress = there;
          }
        }
      }
      // A press is released in the next tick.
      const bool press = wantPress && !pressed;
      Step(Input(pad, x, y, press));
      pressed = press;
    }
    ASSERT_FALSE(StillNight()) << "still at " << scene->State().Whisper.FullMsg;
    EXPECT_EQ(sm.SaveData.Progress.SceneName, "midnight");
    EXPECT_EQ(sm.SaveData.Progress.SceneID, start.entry.ID);
    ++played;
  }
  EXPECT_EQ(played, starts.size());
}

INSTANTIATE_TEST_SUITE_P(MouseAndPad, NightPlay, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Gamepad") : std::string("Mouse"); });

}  // namespace
