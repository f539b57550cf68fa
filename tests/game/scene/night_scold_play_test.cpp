// The shipped first night, played headless through the scene manager with
// scripted clicks: a wrong answer, its scold and apology, then the right
// answers, until it leaves for the midnight phone of day 1.
#include <gtest/gtest.h>

#include "engine/random.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/night.hpp"
#include "game/scene/scenemanager.hpp"
#include "story_scene_fixture.hpp"

namespace {

class NightScoldPlayTest : public scenetest::StorySceneFixture {
 protected:
  NightScoldPlayTest() : StorySceneFixture("night") {}
  void SetUp() override {
    StorySceneFixture::SetUp();
    engine::random::Seed(3);
  }
};

TEST_F(NightScoldPlayTest, FirstNightPlaysToItsMidnight) {
  sm.SaveData.Progress = game::savedata::Progress{"night", "1", ""};
  sm.GoTo("night", "1", "");
  auto* scene = dynamic_cast<game::scene::Night*>(sm.Current());
  ASSERT_NE(scene, nullptr);

  bool wrongGiven = false, scolded = false, pressed = false;
  double px = 0, py = 0;
  int ticks = 0;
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
      for (const auto& c : s.Scripter.Candidates)
        if (c.IsAllowed && c.ID != "nop" && want.empty()) want = c.ID;
      if (!wrongGiven && !s.Scripter.PlayingMisc()) {
        want = "no";
        wrongGiven = true;
      }
      // A point of the word's box that no earlier box covers.
      for (std::size_t i = 0; i < s.Scripter.Candidates.size() && i < s.CandidatePositions.size(); ++i) {
        if (s.Scripter.Candidates[i].ID != want) continue;
        const auto& b = s.CandidatePositions[i].Box;
        for (int k = 0; k < 25 && !pressed; ++k) {
          const double x = b.Left + b.Width() * (0.1 + 0.2 * (k % 5)), y = b.Top + b.Height() * (0.1 + 0.2 * (k / 5));
          bool covered = false;
          for (std::size_t j = 0; j < i; ++j) covered = covered || s.CandidatePositions[j].Box.Contains(std::int64_t(x), std::int64_t(y));
          if (covered) continue;
          px = x, py = y;
          in = storytest::MouseAt(px, py, true);
          pressed = true;
        }
      }
    }
    if (s.Scripter.PlayingMisc()) {
      scolded = true;
      ASSERT_NE(scene->Drawer(), nullptr);
      EXPECT_EQ(s.Scripter.ScoldReason, "wrong_answer");
    }
    ASSERT_EQ(s.Death.Status, game::state::night::DeathStatusAlive) << "at tick " << ticks;
    auto r = Step(in, true);
    ASSERT_TRUE(r) << r.error().Message();
    ++ticks;
  }
  ASSERT_NE(sm.Current(), scene) << "the night never left";
  EXPECT_TRUE(wrongGiven);
  EXPECT_TRUE(scolded);
  EXPECT_EQ(sm.SaveData.Progress, (game::savedata::Progress{"midnight", "1", ""}));

  game::savedata::Data saved;
  auto r = saved.Load("auto");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(saved.Progress.SceneName, "midnight");
  EXPECT_EQ(saved.Progress.SceneID, "1");
}

}  // namespace
