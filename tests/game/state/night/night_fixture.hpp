// Shared set-up of the night tests: English tables, a 1920x1080 screen, a
// throw-away configuration folder, night scripts in memory and tick-by-tick
// input.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/input.hpp"
#include "engine/random.hpp"
#include "engine/run.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/loader.hpp"
#include "game/settings/settings.hpp"
#include "game/state/night/night.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"
#include "../basic/story_fixture.hpp"

namespace nighttest {

using game::state::night::Night;
using storytest::Idle;
using storytest::KeyHeld;
using storytest::MouseAt;
using storytest::Pad;

// Scold interludes of the desk pictures; each ends back at the line.
inline const std::string kMisc =
    "misc,desk-scold,wrong_answer\ns,angry,Wrong!\njump,origin\n"
    "misc,desk-scold,silent\ns,angry,Speak!\njump,origin\n"
    "misc,desk-scold,early\ns,angry,Too soon!\njump,origin\n"
    "misc,desk-scold,noisy\ns,angry,Hush!\njump,origin\n";

inline std::shared_ptr<game::script::NightCsvLoader> MemoryLoader(const std::string& name, const std::string& text,
                                                                 const std::string& misc = kMisc) {
  auto fs = std::make_shared<game::script::MemoryFs>();
  fs->SetScript("en", "night_" + name + ".csv", text).SetScript("en", "nightmisc.csv", misc);
  return std::make_shared<game::script::NightCsvLoader>(fs);
}

class NightTest : public storytest::StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    ASSERT_TRUE(game::savedata::global::Load());
    // Every night starts without a track, whatever an earlier test left
    // playing (the dead music waits for the game over's black screen).
    ASSERT_TRUE(game::resource::CurrentMusicPlayer.SetMusic("title", "title"));
    ASSERT_TRUE(game::resource::CurrentMusicPlayer.Close());
    engine::random::Seed(7);
    record.Progress.SceneName = "night";
    record.Progress.SceneID = "1";
  }

  // Loads a night from script text; the state must not move after.
  void LoadNight(Night& s, const std::string& text, const std::string& misc = kMisc) {
    s.Loader = MemoryLoader(record.Progress.Variant.empty() ? record.Progress.SceneID : record.Progress.Variant, text, misc);
    auto r = s.Load(record);
    ASSERT_TRUE(r) << r.error().Message();
  }

  // One tick of the state as the scene runs it: Load, Update, then what
  // follows the state in the scene (nothing here; a drawer fixture's drawer).
  void Tick(Night& s, const engine::RawInput& in = Idle()) {
    engine::SetScriptedInput(in);
    stepper.update = [&] {
      auto l = s.Load(record);
      ASSERT_TRUE(l) << l.error().Message();
      auto u = s.Update();
      ASSERT_TRUE(u) << u.error().Message();
      AfterUpdate(s);
    };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  virtual void AfterUpdate(Night&) {}
  void Click(Night& s, double x, double y) {
    Tick(s, MouseAt(x, y, true));
    Tick(s, MouseAt(x, y, false));
  }
  // Ticks until pred holds; false when it does not within max ticks.
  bool TickUntil(Night& s, const std::function<bool()>& pred, int max = 2000, const engine::RawInput& in = Idle()) {
    for (int i = 0; i < max; ++i) {
      if (pred()) return true;
      Tick(s, in);
      if (HasFatalFailure()) return false;
    }
    return pred();
  }
  // Past the intro screen: a click in the middle, then the fade.
  void StartNight(Night& s) {
    Tick(s);
    Tick(s);
    Click(s, 960, 540);
    ASSERT_EQ(s.IntroTick.GetState(), "fading");
    ASSERT_TRUE(TickUntil(s, [&] { return !s.IsIntro; }, 60));
  }
  // Clicks the box of the candidate; false when it has no box.
  bool ClickCandidate(Night& s, const std::string& id) {
    for (std::size_t i = 0; i < s.Scripter.Candidates.size() && i < s.CandidatePositions.size(); ++i) {
      if (s.Scripter.Candidates[i].ID != id) continue;
      const auto& b = s.CandidatePositions[i].Box;
      Click(s, b.Cx(), b.Cy());
      return true;
    }
    return false;
  }
};

}  // namespace nighttest
