/*
 * Drives the intro one update at a time in a headless engine and checks its text, pictures and end
 * flag at chosen update counts. The fixture clears the input before a test starts, Use then picks
 * the language, and RunTo advances the state to a given count. That count belongs to the fixture
 * and is not reset within a test, so the tick numbers a test asks for have to rise. The last test
 * bypasses this path by changing the picture's name directly and expects the next update to fail.
 */
#include "game/state/intro/intro.hpp"

#include <gtest/gtest.h>

#include "engine/run.hpp"
#include "game/tempconfig.hpp"
#include "game/util/input/input.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/uitext.hpp"
#include "game/util/wrap.hpp"

namespace {

namespace si = game::state::intro;

class IntroState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    game::util::input::Reset();
  }
  // Runs the state until its update count reaches n.
  void RunTo(int n) {
    // Calls carry on from the last count: RunTo(33) and then RunTo(34) make one more update. A
    // count already reached does nothing.
    while (updates < n) {
      auto r = s.Update();
      ASSERT_TRUE(r) << r.error().Message();
      ++updates;
    }
  }
  void Use(const std::string& lang) {
    game::settings::Current().Lang = lang;
    ASSERT_TRUE(game::util::LoadUIText(lang));
  }

  testing_support::TempConfig config{"en"};
  si::Intro s;
  int updates = 0;
};

TEST_F(IntroState, EnglishTypesOneLetterEveryTwoTicksAndBlanksCostNothing) {
  Use("en");
  const std::string full = game::util::GetLocalizedText("intro", "frame0");
  ASSERT_TRUE(full.starts_with("It was"));
  struct Want {
    int tick;
    std::string shown;
  };
  // The first letter comes two ticks after update 30. The blank comes in with the letter behind
  // it, so tick 36 adds " w" to "It" and not just a blank.
  for (const auto& w : {Want{29, ""}, Want{30, ""}, Want{31, ""}, Want{32, "I"}, Want{33, "I"}, Want{34, "It"},
                        Want{36, "It w"}, Want{38, "It wa"}}) {
    RunTo(w.tick);
    EXPECT_EQ(s.ShownMsg, w.shown) << "tick " << w.tick;
    EXPECT_EQ(s.FullMsg, w.tick >= 30 ? full : "");
    EXPECT_FALSE(s.ShouldMessageFullyShown);
  }
  RunTo(239);
  EXPECT_TRUE(s.ShouldMessageFullyShown);
  // The shown text ends up as the wrapped form, while FullMsg above is compared with the unwrapped
  // one.
  EXPECT_EQ(s.ShownMsg, game::util::WrapText(full, si::LETTERS_PER_ROW, "en"));
  EXPECT_EQ(s.FrameTick.GetState(), "0");
}

TEST_F(IntroState, JapaneseTypesHalfAsFast) {
  Use("ja");
  EXPECT_EQ(s.TicksPerLetter(), 4);
  const auto chars = game::util::DecodeUTF8(
      game::util::WrapText(game::util::GetLocalizedText("intro", "frame0"), si::LETTERS_PER_ROW, "ja"));
  // At four ticks a letter the first is due at 30 + 4 = 34 and the second at 38.
  RunTo(33);
  EXPECT_EQ(s.ShownMsg, "");
  RunTo(34);
  EXPECT_EQ(s.ShownMsg, game::util::EncodeUTF8(chars.substr(0, 1)));
  RunTo(37);
  EXPECT_EQ(game::util::DecodeUTF8(s.ShownMsg).size(), 1u);
  RunTo(38);
  EXPECT_GE(game::util::DecodeUTF8(s.ShownMsg).size(), 2u);
}

TEST_F(IntroState, PicturesChangeOnTheirLastTickAndTheSceneEndsAfter840) {
  Use("en");
  RunTo(239);
  EXPECT_EQ(s.FrameTick.GetState(), "0");
  RunTo(240);
  EXPECT_EQ(s.FrameTick.GetState(), "1");
  EXPECT_EQ(s.FrameTick.Elapsed(), 0);
  // The changing update still typed the ending picture.
  EXPECT_EQ(s.dialogueState.GetState(), "0");
  EXPECT_FALSE(s.ShownMsg.empty());
  // The text follows the picture one update late: the picture changes at 240, the narration at
  // 241.
  RunTo(241);
  EXPECT_EQ(s.dialogueState.GetState(), "1");
  EXPECT_EQ(s.ShownMsg, "");
  RunTo(240 + 222);
  EXPECT_EQ(s.FrameTick.GetState(), "2");
  // No narration on the later pictures.
  RunTo(600);
  EXPECT_EQ(s.FullMsg, "");
  EXPECT_EQ(s.ShownMsg, "");
  RunTo(839);
  EXPECT_FALSE(s.IsSceneOver);
  RunTo(840);
  EXPECT_TRUE(s.IsSceneOver);
}

TEST_F(IntroState, AMalformedPictureNameIsAnError) {
  Use("en");
  RunTo(1);
  s.FrameTick.Change("x");
  auto r = s.Update();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("\"x\""), std::string::npos);
}

}  // namespace
