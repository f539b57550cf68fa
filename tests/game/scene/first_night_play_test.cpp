// The shipped first night, played headless through the scene manager with
// scripted clicks: a wrong answer, its scold and apology, then the right
// answers, until it leaves for the midnight phone of day 1.
#include <gtest/gtest.h>

#include "game/savedata/global/global.hpp"
#include "game/scene/night.hpp"
#include "game/scene/scenemanager.hpp"
#include "../state/basic/story_fixture.hpp"
#include "scene_driver.hpp"

namespace {

using game::scene::SceneManager;

using scenetest::Plain;

// Only the night is real. The midnight it leaves for becomes a Plain, so the play ends there.
std::unique_ptr<game::scene::Scene> Make(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "night") return game::scene::MakeScene(name, id, variant);
  return std::make_unique<Plain>();
}

using scenetest::Driver;

class NightPlayTest : public storytest::StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    ASSERT_TRUE(game::savedata::global::Load());
    driver.sm = &sm;
    ASSERT_TRUE(sm.InitSaveData());
  }
  engine::Result<void> Step(const engine::RawInput& in) {
    engine::SetScriptedInput(in);
    // Unlike the day's tests, this one draws on each tick too, so the drawing code runs through
    // the whole night.
    return engine::StepGame(driver, true);
  }

  SceneManager sm{Make};
  Driver driver;
};

TEST_F(NightPlayTest, FirstNightPlaysToItsMidnight) {
  sm.SaveData.Progress = game::savedata::Progress{"night", "1", ""};
  sm.GoTo("night", "1", "");
  auto* scene = dynamic_cast<game::scene::Night*>(sm.Current());
  ASSERT_NE(scene, nullptr);

  // These outlive a tick: pressed makes the next tick release the button, at the px and py kept
  // from the press.
  bool wrongGiven = false, scolded = false, pressed = false;
  double px = 0, py = 0;
  int ticks = 0;
  // The limit turns a night that gets stuck into a failed check below instead of an endless loop.
  while (sm.Current() == scene && ticks < 6000) {
    const auto& s = scene->State();
    engine::RawInput in = storytest::Idle();
    if (pressed) {
      in = storytest::MouseAt(px, py, false);  // release where it was pressed
      pressed = false;
    } else if (s.IsIntro && s.IntroTick.GetState().empty() && s.IntroTick.Elapsed() > 1) {
      px = 960, py = 540;
      in = storytest::MouseAt(px, py, true);
      pressed = true;
    } else if (!s.IsIntro && s.Scripter.IsQuestion && s.Answer.ID.empty() &&
               s.Whisper.Status == game::state::night::FullyVisible && !s.CandidatePositions.empty()) {
      // First "no" where only "yes" is right; then always the right word.
      std::string want;
      // Takes the first allowed candidate other than "nop". With only "yes" allowed, want becomes
      // "yes"; with none allowed it stays empty.
      for (const auto& c : s.Scripter.Candidates)
        if (c.IsAllowed && c.ID != "nop" && want.empty()) want = c.ID;
      // Given once, and only in the main script, so that the questions asked during the scold get
      // their allowed answer.
      if (!wrongGiven && !s.Scripter.PlayingMisc()) {
        want = "no";
        wrongGiven = true;
      }
      // Candidates and positions are matched by index, so the loop stops at the end of the shorter
      // list.
      for (std::size_t i = 0; i < s.Scripter.Candidates.size() && i < s.CandidatePositions.size(); ++i) {
        if (s.Scripter.Candidates[i].ID != want) continue;
        px = s.CandidatePositions[i].Box.Cx();
        py = s.CandidatePositions[i].Box.Cy();
        in = storytest::MouseAt(px, py, true);
        pressed = true;
      }
    }
    // Noted while it plays, because the scold is over by the time the loop ends.
    if (s.Scripter.PlayingMisc()) {
      scolded = true;
      ASSERT_NE(scene->Drawer(), nullptr);
      EXPECT_EQ(s.Scripter.ScoldReason, "wrong_answer");
    }
    // Checked before the step, while scene is known to be current; the step itself may leave the
    // night.
    ASSERT_EQ(s.Death.Status, game::state::night::DeathStatusAlive) << "at tick " << ticks;
    auto r = Step(in);
    ASSERT_TRUE(r) << r.error().Message();
    ++ticks;
  }
  ASSERT_NE(sm.Current(), scene) << "the night never left";
  EXPECT_TRUE(wrongGiven);
  EXPECT_TRUE(scolded);
  EXPECT_EQ(sm.SaveData.Progress, (game::savedata::Progress{"midnight", "1", ""}));

  game::savedata::Data saved;
  // The change of scene must have reached the "auto" slot on disk too, not just the live record.
  auto r = saved.Load("auto");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(saved.Progress.SceneName, "midnight");
  EXPECT_EQ(saved.Progress.SceneID, "1");
}

}  // namespace
