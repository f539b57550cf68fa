#include "game/drawer/night/night.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/constant/pixel/pixel.hpp"
#include "game/resource/music.hpp"
#include "night_draw_fixture.hpp"

namespace {

using namespace nightdraw;
using game::state::night::FloatingIn;
using game::state::night::FloatingOut;
using game::state::night::FullyVisible;

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The top row of white in a column band, -1 when none.
int topWhite(const engine::Pixmap& p, int x0, int x1) {
  for (int y = 0; y < 1080; ++y)
    for (int x = x0; x < x1; ++x)
      if (IsWhite(p.At(x, y))) return y;
  return -1;
}

TEST_F(NightDrawTest, WhisperGlyphsFallInAndEverySecondSitsLower) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,HHHH\ns,normal,next\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.ShownMsg.size() == 4; }));
  // Four narrow glyphs from x 60 (10 night units), each 24 pixels wide.
  // dy(i) = 9 (odd i) - 960 / (T - 3i + 2), in whole pixels.
  const auto check = [&](const char* when) {
    const std::int64_t T = s.Whisper.TotalTick.Elapsed();
    const auto dy = [&](int i) { return (i % 2) * 9 - int(960 / std::max<std::int64_t>(T - 3 * i + 2, 1)); };
    const auto px = Shot();
    int tops[4];
    for (int i = 0; i < 4; ++i) {
      tops[i] = topWhite(px, 60 + 24 * i, 84 + 24 * i);
      ASSERT_GE(tops[i], 0) << when << " glyph " << i;
    }
    EXPECT_LT(topWhite(px, 160, 400), 0) << when;  // nothing past the line
    for (int i = 1; i < 4; ++i) EXPECT_EQ(tops[i] - tops[0], dy(i) - dy(0)) << when << " glyph " << i << " at T " << T;
  };
  check("just typed");
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FullyVisible; }));
  for (int i = 0; i < 10; ++i) Tick(s);
  check("settled");
}

TEST_F(NightDrawTest, WhisperFloatsOutGlyphByGlyph) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,HHHH\ns,normal,next\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FloatingOut; }));
  const std::int64_t out = drawer->WhisperFloatedOutAt();
  EXPECT_EQ(out, s.Whisper.TotalTick.Elapsed());
  // 20 ticks into the drop glyph 0 is lower than glyph 3 (which started 3 later).
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() - out >= 20; }));
  const auto px = Shot();
  EXPECT_GT(topWhite(px, 60, 84), topWhite(px, 132, 156));
}

TEST_F(NightDrawTest, AnswerWordsRiseBrightenAndBlink) {
  Night s;
  LoadNight(s,
            "skit,1\ncake,desk-down\naction,\nq,yes|no,yes\ns,normal,So how was your day today?\n"
            "label,1,yes\ns,normal,good\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() == 19; }));
  ASSERT_EQ(drawer->CandidateEffects().size(), 2u);
  const auto before = Shot();
  Tick(s);
  ASSERT_EQ(s.Whisper.TotalTick.Elapsed(), 20);
  double cx = 0, cy = 0;
  ASSERT_TRUE(drawer->CandidatePlace(0, &cx, &cy));
  // 20 day units (40 pixels) below the box's centre.
  EXPECT_NEAR(cy - s.CandidatePositions[0].Box.Cy(), 40.0, 1e-9);
  const auto after = Shot();
  // The answer's mark (drawn about the box's centre) now shows under the word.
  const int bx = int(cx) - 6, by = int(cy) + 6;
  EXPECT_NE(before.At(bx, by), after.At(bx, by));
  // While the line floats in, the words are a dim grey: ceil(200 p).
  const double p = 20.0 / (3.0 * double(s.Whisper.FullMsg.size()));
  const int g = int(std::ceil(200 * p));
  EXPECT_EQ(drawer->CandidateColor("yes"), (engine::Color{std::uint8_t(g), std::uint8_t(g), std::uint8_t(g), 255}));
  EXPECT_GT(Count(after, int(cx) - 60, int(cy) - 30, int(cx) + 60, int(cy) + 30, [&](engine::Color c) { return IsLevel(c, g); }), 0);

  // Fully visible: grey 200, white under the pointer.
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FullyVisible; }));
  EXPECT_EQ(drawer->CandidateColor("no"), (engine::Color{200, 200, 200, 255}));
  ASSERT_TRUE(drawer->CandidatePlace(0, &cx, &cy));
  const auto& box = s.CandidatePositions[0].Box;
  Tick(s, MouseAt(box.Cx(), box.Cy()));
  EXPECT_EQ(s.GetHoveredCandidate(), "yes");
  EXPECT_EQ(drawer->CandidateColor("yes"), (engine::Color{255, 255, 255, 255}));

  // Chosen: hidden for 5 updates, then shown 9 and hidden 6 in turn.
  Click(s, s.CandidatePositions[0].Box.Cx(), s.CandidatePositions[0].Box.Cy());
  ASSERT_EQ(s.Answer.ID, "yes");
  std::string seen;
  for (int i = 0; i < 21; ++i) {
    seen += drawer->CandidateColor("yes").a == 255 ? '#' : '.';
    Tick(s);
  }
  EXPECT_EQ(seen, ".....#########......#");
}

TEST_F(NightDrawTest, ActionsCarryExpressionAnswerAndEarring) {
  record.ObjectMap[{"jewelrybox", "b"}] = 1;
  Night s;
  LoadNight(s,
            "skit,1\ncake,shore-down\naction,front|earring\nq,yes|no,yes\ns,smile,Hear the waves now?\n"
            "label,1,yes\ns,sad,Good.\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return !s.Whisper.ShownMsg.empty(); }));
  const auto& a = drawer->CakeActions();
  EXPECT_EQ(drawer->ActualCake(), "shore-down");
  EXPECT_TRUE(has(a, "default") && has(a, "front") && has(a, "earring"));
  EXPECT_TRUE(has(a, "exp_smile-vocal"));
  EXPECT_TRUE(has(a, "earring_front_b"));
  // Answering "yes" sends the companion's nod.
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FullyVisible; }));
  Tick(s);
  ASSERT_TRUE(TickUntil(s, [&] { return !s.CandidatePositions.empty(); }));
  Click(s, s.CandidatePositions[0].Box.Cx(), s.CandidatePositions[0].Box.Cy());
  ASSERT_EQ(s.Answer.ID, "yes");
  EXPECT_TRUE(has(drawer->CakeActions(), "ans-yes"));
  EXPECT_FALSE(has(drawer->CakeActions(), "exp_smile-vocal"));  // the mouth rests on "?"
}

TEST_F(NightDrawTest, DeskUpLeavesOnlyAfterSlidingUp) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-up\naction,\ns,normal,Hi.\ncake,desk-down\naction,\ns,normal,Low.\ngoto,midnight,today\n");
  Start(s);
  EXPECT_EQ(drawer->ActualCake(), "desk-up");
  ASSERT_TRUE(TickUntil(s, [&] { return s.Scripter.Cake == "desk-down"; }));
  EXPECT_EQ(drawer->ActualCake(), "desk-up");
  ASSERT_TRUE(TickUntil(s, [&] { return s.CakeTick.Elapsed() == 29; }));
  EXPECT_EQ(drawer->ActualCake(), "desk-up");
  Tick(s);
  EXPECT_EQ(drawer->ActualCake(), "desk-down");
  EXPECT_EQ(drawer->Cakes().size(), 2u);
}

TEST_F(NightDrawTest, DeathFlashesRedThenTheGameOverFadesIn) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,Go.\ndead\ns,normal,never\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == game::state::night::DeathStatusDying; }));
  EXPECT_EQ(drawer->CakeActions(), (std::vector<std::string>{"default", "gameover"}));
  // At dying tick 54 the flash is opaque enough to read as red.
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Tick.Elapsed() == 54; }));
  auto px = Shot();
  EXPECT_GT(px.At(960, 540).r, 200);
  EXPECT_LT(px.At(960, 540).g, 40);
  // No header icons while dying: the pause icon's place shows the same red.
  EXPECT_EQ(px.At(1870, 45), px.At(1700, 45));

  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == game::state::night::DeathStatusGameover; }));
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Tick.Elapsed() == 45; }));
  px = Shot();
  EXPECT_EQ(px.At(960, 540), (engine::Color{0, 0, 0, 255}));
  EXPECT_EQ(px.At(10, 10), (engine::Color{0, 0, 0, 255}));
  EXPECT_EQ(game::resource::CurrentMusicPlayer.CurrentKey(), game::resource::getMusicKey("night", "dead"));

  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Tick.Elapsed() == 90; }, 100, MouseAt(10, 10)));
  px = Shot();
  // The scold quote in white across the middle; the retry label grey away
  // from its box and white inside it.
  EXPECT_GT(Count(px, 600, 500, 1320, 580, IsWhite), 0);
  const auto grey = [](engine::Color c) { return IsLevel(c, 128); };
  EXPECT_GT(Count(px, 820, 780, 1100, 840, grey), 0);
  EXPECT_EQ(Count(px, 820, 780, 1100, 840, IsWhite), 0);
  Tick(s, MouseAt(960, 810));
  px = Shot();
  EXPECT_GT(Count(px, 820, 780, 1100, 840, IsWhite), 0);
  EXPECT_EQ(Count(px, 820, 780, 1100, 840, grey), 0);
}

TEST_F(NightDrawTest, ThirdNightGameOverShowsTheShopWalk) {
  record.Progress = game::savedata::Progress{"night", "3", ""};
  Night s;
  LoadNight(s, "skit,1\ncake,shop-down\naction,\ns,normal,Go.\ndead\ns,normal,never\ngoto,midnight,today\n",
            "misc,shop-scold,silent\ns,angry,Speak.\njump,origin\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == game::state::night::DeathStatusGameover; }));
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Tick.Elapsed() == 44; }));
  EXPECT_EQ(drawer->ActualCake(), "shop-up");  // the dead row's "-up" picture
  Tick(s);
  EXPECT_EQ(drawer->ActualCake(), "shop-around");
  EXPECT_EQ(drawer->CakeActions(), (std::vector<std::string>{"default", "gameover"}));
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Tick.Elapsed() == 95; }));
  // The walk dimmed by black 100 in place of the death background.
  const auto& cake = drawer->Cakes().at("shop-around");
  auto plain = engine::Image::New(1920, 1080);
  cake.Draw(plain, game::constant::pixel::NightOption());
  const auto bg = plain.ReadPixels().At(1800, 300);
  const auto shown = Shot().At(1800, 300);
  EXPECT_NEAR(shown.g, bg.g * 155 / 255, 2);
  EXPECT_EQ(drawer->ActualCake(), "shop-around");
}

TEST_F(NightDrawTest, PauseScreenShowsBarsTitleAndButtons) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,A long line that waits a while.\ngoto,midnight,today\n");
  Start(s);
  // The pause icon acts on the press.
  Tick(s, MouseAt(1870, 45, true));
  Tick(s, MouseAt(1870, 45, false));
  ASSERT_TRUE(s.IsPaused);
  const auto px = Shot();
  EXPECT_EQ(px.At(5, 5), (engine::Color{0, 0, 0, 255}));
  EXPECT_EQ(px.At(5, 1075), (engine::Color{0, 0, 0, 255}));
  EXPECT_NE(px.At(5, 540), (engine::Color{0, 0, 0, 255}));
  // "PAUSED" in white in the middle, the title in white in the top bar, the
  // retry button grey in the bottom bar.
  EXPECT_GT(Count(px, 800, 520, 1120, 560, IsWhite), 0);
  EXPECT_GT(Count(px, 700, 100, 1220, 140, IsWhite), 0);
  EXPECT_GT(Count(px, 490, 940, 650, 980, [](engine::Color c) { return IsLevel(c, 128); }), 0);
  // The whisper is not drawn while paused (its place is in the top bar).
  EXPECT_EQ(Count(px, 40, 100, 700, 235, IsWhite), 0);
}

TEST_F(NightDrawTest, ScriptSoundLoadsOnceAndMutesTheMusic) {
  Night s;
  LoadNight(s, "skit,1\nplay,night,coffee\ncake,desk-down\naction,\nfx,night_bell\ns,normal,One.\nfx,night_bell\ns,normal,Two.\n"
               "goto,midnight,today\n");
  Start(s);
  EXPECT_EQ(drawer->ScriptSounds().size(), 1u);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Scripter.CurrentID() > 6; }));
  Tick(s);
  EXPECT_EQ(game::resource::CurrentMusicPlayer.MuteDuration(), 120);
  EXPECT_EQ(drawer->ScriptSounds().size(), 1u);
}

TEST_F(NightDrawTest, MissingScriptSoundEndsTheUpdate) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\nfx,no_such_sound\ns,normal,One.\ngoto,midnight,today\n");
  engine::SetScriptedInput(Idle());
  stepper.update = [&] {
    ASSERT_TRUE(s.Load(record));
    ASSERT_TRUE(s.Update());
    ASSERT_TRUE(s.Update());
    auto d = drawer->Update(s);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().Message().rfind("failed to update fx: failed to load fx: ", 0), 0u) << d.error().Message();
  };
  ASSERT_TRUE(engine::StepGame(stepper, false));
}

TEST_F(NightDrawTest, ExitConfirmGetsAFreshDrawerEachTime) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,One.\ngoto,midnight,today\n");
  Tick(s);
  EXPECT_FALSE(drawer->HasExitConfirm());
  // "quit" on the intro screen: (635,460)-(715,500) day units.
  Click(s, 1350, 960);
  ASSERT_TRUE(s.ExitConfirm.has_value());
  ASSERT_TRUE(drawer->HasExitConfirm());
  s.ExitConfirm.reset();
  ASSERT_TRUE(drawer->Update(s));
  EXPECT_FALSE(drawer->HasExitConfirm());
}

}  // namespace
