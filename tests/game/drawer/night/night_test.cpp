#include "game/drawer/night/night.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <numbers>

#include "engine/audio.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/resource/music.hpp"
#include "game/windowstate/sound.hpp"
#include "night_draw_fixture.hpp"

namespace {

using namespace nightdraw;
using game::state::night::FloatingIn;
using game::state::night::FloatingOut;
using game::state::night::FullyVisible;

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The night picture alone, drawn lift pixels higher than its place.
engine::Image Picture(const game::drawer::night::Night& d, double lift) {
  auto img = engine::Image::New(1920, 1080);
  auto o = game::constant::pixel::NightOption();
  o.geom.Translate(0, -lift);
  d.Cakes().at(d.ActualCake()).Draw(img, o);
  return img;
}

// How far the desk picture stands above its place at 1920x1080 (60 night
// units are 360 pixels): it eases down over 60 ticks after it comes, and up
// over the 30 ticks before it gives way to the low desk.
double DeskLift(const Night& s, const std::string& shown) {
  const double t = double(s.CakeTick.Elapsed());
  const double pi = std::numbers::pi;
  if (s.Scripter.Cake == "desk-up") return t < 60 ? (1 - std::sin(t * pi / 120)) * 360 : 0;
  if (s.Scripter.Cake == "desk-down" && shown == "desk-up") return t < 30 ? (1 - std::cos(t * pi / 60)) * 360 : 0;
  return 0;
}

// Pixels of the rectangle whose channels differ by more than tol.
int Differ(const engine::Pixmap& a, const engine::Pixmap& b, int x0, int y0, int x1, int y1, int tol = 0) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // The same stored bytes are the same colour: most pixels, at no cost.
      if (x >= 0 && y >= 0 && x < a.width && x < b.width && y < a.height && y < b.height &&
          std::memcmp(&a.rgba[(std::size_t(y) * a.width + x) * 4], &b.rgba[(std::size_t(y) * b.width + x) * 4], 4) == 0) {
        continue;
      }
      const auto p = a.At(x, y), q = b.At(x, y);
      if (std::abs(p.r - q.r) > tol || std::abs(p.g - q.g) > tol || std::abs(p.b - q.b) > tol || std::abs(p.a - q.a) > tol) ++n;
    }
  return n;
}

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
  {
    // Up to the line's 20th tick no word is drawn, not even dimly.
    double x = 0, y = 0;
    ASSERT_TRUE(drawer->CandidatePlace(0, &x, &y));
    const int g = int(std::ceil(200 * 19.0 / (3.0 * double(s.Whisper.FullMsg.size()))));
    EXPECT_EQ(Count(before, int(x) - 60, int(y) - 30, int(x) + 60, int(y) + 30, [&](engine::Color c) { return IsLevel(c, g); }), 0);
  }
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
  engine::audio::MixForTest(nullptr, 0);  // every voice stays alive: one per play
  auto& player = game::resource::CurrentMusicPlayer;
  Night s;
  LoadNight(s, "skit,1\nplay,night,coffee\ncake,desk-down\naction,\nfx,night_bell\ns,normal,One.\nfx,night_bell\ns,normal,Two.\n"
               "goto,midnight,today\n");
  Tick(s);  // the rows before the first line ask for the bell
  EXPECT_TRUE(drawer->ScriptSounds().empty());
  std::size_t live = engine::audio::LivePlayerCount();
  Tick(s);
  EXPECT_EQ(engine::audio::LivePlayerCount(), live + 1);
  ASSERT_EQ(drawer->ScriptSounds().size(), 1u);
  // Held here, so a second load could not reuse its bytes.
  const engine::audio::Pcm first = drawer->ScriptSounds().at("night_bell").Source();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(player.MuteDuration(), 120);
  player.Mute(1);
  live = engine::audio::LivePlayerCount();
  Tick(s);
  EXPECT_EQ(engine::audio::LivePlayerCount(), live);  // asked once, played once
  EXPECT_EQ(player.MuteDuration(), 1);

  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Scripter.CurrentID() > 6; }));
  live = engine::audio::LivePlayerCount();
  Tick(s);
  EXPECT_EQ(engine::audio::LivePlayerCount(), live + 1);
  EXPECT_EQ(player.MuteDuration(), 120);
  ASSERT_EQ(drawer->ScriptSounds().size(), 1u);
  EXPECT_EQ(drawer->ScriptSounds().at("night_bell").Source(), first);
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
  int hovers = 0;
  game::windowstate::SetSoundListener([&](const game::util::FX& fx) {
    if (&fx == &game::fx::Hover) ++hovers;
  });
  struct Unlisten {
    ~Unlisten() { game::windowstate::SetSoundListener(nullptr); }
  } unlisten;
  const auto pad = [](std::initializer_list<int> held) {
    engine::RawInput r = storytest::Pad(0, 0);
    for (int b : held) r.gamepads[0].buttons[static_cast<std::size_t>(b)] = true;
    return r;
  };
  constexpr int kA = 0, kB = 1, kLeft = 14;
  // The pad is in use from the scene before.
  for (bool a : {true, false}) {
    engine::SetScriptedInput(pad(a ? std::initializer_list<int>{kA} : std::initializer_list<int>{}));
    stepper.update = [] { game::util::input::IsForwardJustReleased(); };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  ASSERT_TRUE(game::util::input::UsingGamepad());

  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,One.\ngoto,midnight,today\n");
  Tick(s, pad({}));
  EXPECT_FALSE(drawer->HasExitConfirm());
  for (int i = 0; i < 2; ++i) {  // "save", then round to "quit"
    Tick(s, pad({kLeft}));
    Tick(s, pad({}));
  }
  ASSERT_EQ(s.HoveredIntroNav, "quit");
  for (int open = 1; open <= 2; ++open) {
    SCOPED_TRACE(open);
    Tick(s, pad({kA}));
    Tick(s, pad({}));
    ASSERT_TRUE(s.ExitConfirm.has_value());
    ASSERT_TRUE(drawer->HasExitConfirm());
    // A new window's pad cursor rests on "yes", which sounds once.
    EXPECT_EQ(hovers, open);
    for (int i = 0; i < 5; ++i) Tick(s, pad({}));
    EXPECT_EQ(hovers, open);
    Tick(s, pad({kB}));  // "no"
    Tick(s, pad({}));
    EXPECT_FALSE(s.ExitConfirm.has_value());
    EXPECT_FALSE(drawer->HasExitConfirm());
    EXPECT_EQ(s.HoveredIntroNav, "quit");
  }
}

// What the death shows, frame by frame: only the night picture (no whisper,
// answers or icons, though the line may still float in), under the red flash
// of the dying phase's last 20 ticks; then the game over's first 45 ticks,
// a weaker flash with the death mask over it.
TEST_F(NightDrawTest, DyingAndTheGameOverFlashFrameByFrame) {
  engine::audio::MixForTest(nullptr, 0);  // every voice stays alive: one per play
  Night s;
  LoadNight(s, "skit,1\ncake,desk-up\naction,\ns,normal,Go on.\ndead\ns,normal,never\ngoto,midnight,today\n");
  Start(s);
  // Alive, the voice blips once for every change of the shown text.
  int changes = 0;
  std::size_t voices = 0;
  for (int i = 0; i < 1000 && s.Death.Status == game::state::night::DeathStatusAlive; ++i) {
    const std::string before = drawer->LastShownMsg();
    const std::size_t live = engine::audio::LivePlayerCount();
    Tick(s);
    if (drawer->LastShownMsg() != before && !drawer->LastShownMsg().empty()) ++changes;
    voices += engine::audio::LivePlayerCount() - live;
  }
  ASSERT_EQ(s.Death.Status, game::state::night::DeathStatusDying);
  EXPECT_GE(changes, 5);
  EXPECT_EQ(voices, std::size_t(changes));

  // Dying tick to flash alpha (-1: no flash). With the red channel at 240 an
  // alpha of 0 still turns the picture red.
  const std::map<std::int64_t, int> dying = {{0, -1},  {10, -1}, {49, -1}, {50, 0},   {51, 63},  {52, 126},
                                             {53, 189}, {54, 252}, {55, 252}, {60, 242}, {69, 223}};
  changes = 0;
  voices = 0;
  bool shownWhileDying = false;
  while (s.Death.Status == game::state::night::DeathStatusDying) {
    const std::int64_t t = s.Death.Tick.Elapsed();
    if (auto it = dying.find(t); it != dying.end()) {
      SCOPED_TRACE(testing::Message() << "dying tick " << t);
      ASSERT_GE(s.CakeTick.Elapsed(), 60);  // the desk rests in place
      auto want = Picture(*drawer, 0);
      if (it->second >= 0) want.FillRect(0, 0, 1920, 1080, engine::Color{240, 0, 0, std::uint8_t(it->second)});
      EXPECT_EQ(Differ(Shot(), want.ReadPixels(), 0, 0, 1920, 1080, 1), 0);
      if (!s.Whisper.ShownMsg.empty()) shownWhileDying = true;
    }
    const std::string before = drawer->LastShownMsg();
    const std::size_t live = engine::audio::LivePlayerCount();
    Tick(s);
    if (drawer->LastShownMsg() != before) ++changes;
    voices += engine::audio::LivePlayerCount() - live;
    ASSERT_LT(t, 100);
  }
  EXPECT_TRUE(shownWhileDying);
  EXPECT_GE(changes, 3);
  EXPECT_EQ(voices, 1u);  // the dying sound alone, never the voice

  // Game-over tick to flash alpha; the mask lies over it from tick 1.
  const std::map<std::int64_t, int> gameover = {{0, 200}, {1, 190}, {2, 180}, {4, 160}, {5, 150}, {30, 150}, {44, 150}};
  while (s.Death.Tick.Elapsed() < 45) {
    const std::int64_t t = s.Death.Tick.Elapsed();
    // The dead music waits for the black screen at tick 45.
    EXPECT_NE(game::resource::CurrentMusicPlayer.CurrentKey(), game::resource::getMusicKey("night", "dead")) << t;
    if (auto it = gameover.find(t); it != gameover.end()) {
      SCOPED_TRACE(testing::Message() << "game-over tick " << t);
      auto want = Picture(*drawer, 0);
      want.FillRect(0, 0, 1920, 1080, engine::Color{240, 0, 0, std::uint8_t(it->second)});
      if (t >= 1) drawer->DeathMask().Draw(want, game::constant::pixel::NightOption());
      EXPECT_EQ(Differ(Shot(), want.ReadPixels(), 0, 0, 1920, 1080, 1), 0);
    }
    Tick(s);
  }
  EXPECT_EQ(game::resource::CurrentMusicPlayer.CurrentKey(), game::resource::getMusicKey("night", "dead"));
}

TEST_F(NightDrawTest, TheDeskSlidesInAndOutOfPlace) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-up\naction,\nwait,normal,3\ncake,desk-down\naction,\nwait,normal,3\n"
               "cake,desk-up\naction,\nwait,normal,3\ngoto,midnight,today\n");
  Start(s);
  {
    // The picture shows where it stands: moved, most of the frame changes.
    const auto low = Picture(*drawer, 0).ReadPixels(), high = Picture(*drawer, 360).ReadPixels();
    ASSERT_GT(Differ(low, high, 0, 0, 1920, 1080, 8), 100000);
  }
  // The cake's tick, by picture, at which a frame is checked.
  const std::vector<std::int64_t> samples = {1, 2, 15, 29, 30, 31, 45, 50, 55, 59, 60, 61, 80};
  std::map<std::string, int> checked;
  std::string last = s.Scripter.Cake;
  int phase = 0;
  for (int i = 0; i < 400 && !s.Destination; ++i) {
    if (s.Scripter.Cake != last) {
      last = s.Scripter.Cake;
      ++phase;
    }
    const std::int64_t t = s.CakeTick.Elapsed();
    if (std::find(samples.begin(), samples.end(), t) != samples.end()) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << " (" << s.Scripter.Cake << ", showing " << drawer->ActualCake()
                                      << ") at tick " << t);
      const double lift = DeskLift(s, drawer->ActualCake());
      // Away from the header icons; nothing else is drawn over a wait.
      EXPECT_EQ(Differ(Shot(), Picture(*drawer, lift).ReadPixels(), 0, 0, 1700, 1080, 2), 0) << "lift " << lift;
      ++checked[std::to_string(phase) + drawer->ActualCake()];
    }
    Tick(s);
  }
  // The high desk entering, the high desk leaving then the low one, the high
  // desk entering again.
  EXPECT_EQ(checked["0desk-up"], 13);
  EXPECT_EQ(checked["1desk-up"], 4);
  EXPECT_GE(checked["1desk-down"], 5);
  EXPECT_EQ(checked["2desk-up"], 13);
}

TEST_F(NightDrawTest, EveryLineMarksItsOwnFloatOut) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,HHHH\ns,normal,Second line.\ns,normal,end\ngoto,midnight,today\n");
  Start(s);
  for (const std::string line : {"HHHH", "Second line."}) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.FullMsg == line; }));
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FloatingIn && s.Whisper.TotalTick.Elapsed() > 0; }));
    EXPECT_EQ(drawer->WhisperFloatedOutAt(), 0);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FloatingOut; }));
    EXPECT_EQ(drawer->WhisperFloatedOutAt(), s.Whisper.TotalTick.Elapsed());
    Tick(s);
    EXPECT_EQ(drawer->WhisperFloatedOutAt(), s.Whisper.TotalTick.Elapsed() - 1);
  }
}

// While the line floats out the words darken towards black as the answer
// time runs out, and sink away; a hovered word turns white only once the
// whole line shows.
TEST_F(NightDrawTest, WordsDarkenAndSinkAsTheTimeRunsOut) {
  Night s;
  LoadNight(s,
            "skit,1\ncake,desk-down\naction,\nq,yes|no,yes\ns,normal,So how was your day today?\n"
            "label,1,yes\ns,normal,good\nlabel,1,nop\ns,normal,quiet\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() == 30; }));
  ASSERT_EQ(s.Whisper.Status, FloatingIn);
  ASSERT_EQ(s.CandidatePositions.size(), 3u);
  const auto& box = s.CandidatePositions[0].Box;
  Tick(s, MouseAt(box.Cx(), box.Cy()));
  ASSERT_EQ(s.GetHoveredCandidate(), "yes");
  const double p = double(s.Whisper.TotalTick.Elapsed()) / (3.0 * double(s.Whisper.FullMsg.size()));
  const auto g = std::uint8_t(std::ceil(200 * p));
  EXPECT_EQ(drawer->CandidateColor("yes"), (engine::Color{g, g, g, 255}));

  // Silent to the end: the float-out runs its whole limit.
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FloatingOut; }));
  const std::int64_t out = drawer->WhisperFloatedOutAt();
  const double limit = double(s.FloatOutDuration());
  for (std::int64_t d : {0, 10, 30, 50}) {
    SCOPED_TRACE(d);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() - out >= d; }));
    ASSERT_EQ(s.Whisper.Status, FloatingOut);
    ASSERT_LT(double(d), limit);
    const auto w = std::uint8_t(std::ceil(200 * (1 - double(d) / limit)));
    EXPECT_EQ(drawer->CandidateColor("no"), (engine::Color{w, w, w, 255}));
    double cx = 0, cy = 0;
    ASSERT_TRUE(drawer->CandidatePlace(1, &cx, &cy));
    EXPECT_NEAR(cy - s.CandidatePositions[1].Box.Cy(), 2.0 * (150.0 / double(55 - d) - 1), 1e-9);
  }
}

TEST_F(NightDrawTest, PausedThePictureStandsStillAndSkippingItRunsFourTimesAsFast) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-up\naction,\ns,normal,A rather long line that keeps her talking\ncake,desk-down\naction,\n"
               "s,normal,Low and slow.\ngoto,midnight,today\n");
  Start(s);
  // Paused while she talks, so the moving mouth would show.
  ASSERT_TRUE(TickUntil(s, [&] {
    return s.CakeTick.Elapsed() >= 10 && s.GetExpressionVariant() == game::state::night::ExpressionVocal;
  }));
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s);
  ASSERT_TRUE(s.IsPaused);
  const std::int64_t t = s.CakeTick.Elapsed();
  const auto before = Shot();
  for (int i = 0; i < 40; ++i) Tick(s);
  EXPECT_EQ(s.CakeTick.Elapsed(), t);
  // Between the bars the picture shows no change, its moving parts included.
  EXPECT_EQ(Differ(Shot(), before, 0, 260, 1920, 820), 0);
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s);
  ASSERT_FALSE(s.IsPaused);

  // Skipping from the change to the low desk: it gives way after 8 updates.
  ASSERT_TRUE(TickUntil(s, [&] { return s.Scripter.Cake == "desk-down"; }, 3000, storytest::KeyHeld(engine::Key::S)));
  ASSERT_TRUE(s.IsSkipping);
  int updates = 1;  // the update that saw the change
  while (drawer->ActualCake() == "desk-up" && updates < 40) {
    Tick(s, storytest::KeyHeld(engine::Key::S));
    ++updates;
  }
  EXPECT_EQ(updates, 8);
}

TEST_F(NightDrawTest, EachHoverSoundsOnceOnArrival) {
  engine::audio::MixForTest(nullptr, 0);  // every voice stays alive: one per play
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\nwait,normal,2\nq,yes|no,yes\ns,normal,A long line that waits a while for you.\n"
               "label,1,yes\ns,normal,good\nlabel,1,nop\ns,normal,quiet\ngoto,midnight,today\n");
  // The intro's buttons: "load", staying on it, then "settings".
  Tick(s);
  const auto at = [&](double x, double y) {
    const std::size_t live = engine::audio::LivePlayerCount();
    Tick(s, MouseAt(x, y));
    return engine::audio::LivePlayerCount() - live;
  };
  EXPECT_EQ(at(5, 540), 0u);
  EXPECT_EQ(at(830, 960), 1u);
  EXPECT_EQ(at(832, 962), 0u);
  EXPECT_EQ(at(1090, 960), 1u);
  EXPECT_EQ(at(5, 540), 0u);
  Click(s, 960, 540);
  ASSERT_TRUE(TickUntil(s, [&] { return !s.IsIntro; }, 100, MouseAt(5, 540)));
  // The header icons: skip, staying, straight onto pause, off.
  EXPECT_EQ(at(1796, 48), 1u);
  EXPECT_EQ(at(1798, 48), 0u);
  EXPECT_EQ(at(1872, 48), 1u);
  EXPECT_EQ(at(1874, 48), 0u);
  EXPECT_EQ(at(5, 540), 0u);
  // An answer word: on arrival, then the choice sounds Submit.
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FullyVisible; }, 3000, MouseAt(5, 540)));
  ASSERT_EQ(s.CandidatePositions.size(), 3u);
  const auto& box = s.CandidatePositions[0].Box;
  EXPECT_EQ(at(box.Cx(), box.Cy()), 1u);
  EXPECT_EQ(at(box.Cx(), box.Cy()), 0u);
  const std::size_t live = engine::audio::LivePlayerCount();
  Tick(s, MouseAt(box.Cx(), box.Cy(), true));
  Tick(s, MouseAt(box.Cx(), box.Cy(), false));
  ASSERT_EQ(s.Answer.ID, "yes");
  EXPECT_EQ(engine::audio::LivePlayerCount() - live, 1u);
}

// The skip and pause icons are not drawn on the intro and the game-over
// screens, and lie under the quit question: the pointer passing their corner
// there makes no hover sound.
TEST_F(NightDrawTest, HiddenHeaderIconsMakeNoHoverSound) {
  engine::audio::MixForTest(nullptr, 0);  // every voice stays alive: one per play
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,Go.\ndead\ns,normal,never\ngoto,midnight,today\n");
  const auto at = [&](double x, double y) {
    const std::size_t live = engine::audio::LivePlayerCount();
    Tick(s, MouseAt(x, y));
    return engine::audio::LivePlayerCount() - live;
  };
  const auto corner = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(at(1796, 48), 0u);  // skip
    EXPECT_EQ(at(1872, 48), 0u);  // pause
    EXPECT_EQ(at(5, 540), 0u);
  };
  Tick(s);
  Tick(s, MouseAt(5, 540));
  corner("intro");
  Click(s, 960, 540);
  ASSERT_TRUE(TickUntil(s, [&] { return !s.IsIntro; }, 100, MouseAt(5, 540)));
  EXPECT_EQ(at(1872, 48), 1u);  // drawn now, and heard
  Tick(s, MouseAt(5, 540));
  // The quit question over the pause screen holds the pointer too.
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s, MouseAt(5, 540));
  ASSERT_TRUE(s.IsPaused);
  Click(s, 1350, 960);
  ASSERT_TRUE(s.ExitConfirm.has_value());
  Tick(s, MouseAt(5, 540));
  corner("quit question");
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s, MouseAt(5, 540));
  ASSERT_FALSE(s.ExitConfirm.has_value());
  EXPECT_EQ(at(1872, 48), 1u);  // the pause screen alone: heard again
  Tick(s, MouseAt(5, 540));
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s, MouseAt(5, 540));
  ASSERT_FALSE(s.IsPaused);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == game::state::night::DeathStatusGameover; }, 3000,
                        MouseAt(5, 540)));
  corner("game over");
}

TEST_F(NightDrawTest, TheIntroBarsSlideAwayAndThePromptBlinks) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-up\naction,\ns,normal,One.\ngoto,midnight,today\n");
  const auto black = [](engine::Color c) { return c.r == 0 && c.g == 0 && c.b == 0; };
  // The prompt in the middle: shown from the state's tick 240 in every
  // other minute's half (60 ticks), gone once the fading starts.
  const std::map<std::int64_t, bool> prompt = {{120, false}, {179, false}, {239, false}, {240, true},
                                               {299, true},  {300, false}, {359, false}, {360, true}};
  while (s.Tick.Elapsed() < 361) {
    const std::int64_t t = s.Tick.Elapsed();
    if (auto it = prompt.find(t); it != prompt.end()) {
      SCOPED_TRACE(testing::Message() << "tick " << t);
      const auto plain = Picture(*drawer, DeskLift(s, drawer->ActualCake())).ReadPixels();
      const auto px = Shot();
      EXPECT_EQ(Differ(px, plain, 600, 500, 1320, 580) > 0, it->second);
      // No header icons on the intro: their corner is the black bar's.
      EXPECT_EQ(Count(px, 1760, 10, 1910, 80, [&](engine::Color c) { return !black(c); }), 0);
    }
    Tick(s);
  }
  Click(s, 960, 540);
  ASSERT_EQ(s.IntroTick.GetState(), "fading");
  // The bars, 120 day units (240 pixels) high, leave over 45 ticks on a
  // quarter sine; the prompt is gone.
  for (std::int64_t t : {0, 1, 15, 30, 44}) {
    SCOPED_TRACE(testing::Message() << "fading tick " << t);
    ASSERT_TRUE(TickUntil(s, [&] { return s.IntroTick.Elapsed() >= t; }, 60));
    ASSERT_EQ(s.IntroTick.Elapsed(), t);
    const int h = 240 - int(std::floor(std::sin(double(t) * std::numbers::pi / 90) * 240));
    const auto px = Shot();
    EXPECT_TRUE(black(px.At(1900, h - 1)));
    EXPECT_FALSE(black(px.At(1900, h)));
    EXPECT_TRUE(black(px.At(1900, 1080 - h)));
    EXPECT_FALSE(black(px.At(1900, 1079 - h)));
    const auto plain = Picture(*drawer, DeskLift(s, drawer->ActualCake())).ReadPixels();
    EXPECT_EQ(Differ(px, plain, 600, 500, 1320, 580), 0);
  }
}

TEST_F(NightDrawTest, TheQuestionAndTheMenuLieOverTheScreen) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,One.\ngoto,midnight,today\n");
  Tick(s);
  Tick(s, MouseAt(5, 540));
  const auto before = Shot();
  // "quit": the question window, 200,130-760,330 day units.
  Click(s, 1350, 960);
  ASSERT_TRUE(drawer->HasExitConfirm());
  Tick(s, MouseAt(5, 540));
  EXPECT_GT(Differ(Shot(), before, 400, 260, 1520, 660), 300000);
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s, MouseAt(5, 540));
  ASSERT_FALSE(drawer->HasExitConfirm());
  EXPECT_LT(Differ(Shot(), before, 400, 260, 1520, 660), 20000);
  // "settings": the menu box, 300,30-660,510 day units.
  Click(s, 1090, 960);
  ASSERT_EQ(s.Menu.Mode, "settings");
  Tick(s, MouseAt(5, 540));
  EXPECT_GT(Differ(Shot(), before, 600, 60, 1320, 1020), 300000);
}

// The pause icon shows lit while hovered or paused: paused, the pointer on
// it changes nothing.
TEST_F(NightDrawTest, ThePauseIconIsLitWhilePaused) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\nwait,normal,3\ngoto,midnight,today\n");
  Start(s);
  const double ix = 1872, iy = 48;
  Tick(s, MouseAt(5, 540));
  const auto rest = Shot();
  Tick(s, MouseAt(ix, iy));
  ASSERT_TRUE(s.IsPauseButtonHovered());
  EXPECT_GT(Differ(Shot(), rest, 1844, 20, 1900, 76), 500);
  Tick(s, MouseAt(5, 540));
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s, MouseAt(5, 540));
  ASSERT_TRUE(s.IsPaused);
  const auto paused = Shot();
  Tick(s, MouseAt(ix, iy));
  ASSERT_TRUE(s.IsPaused);
  ASSERT_TRUE(s.IsPauseButtonHovered());
  EXPECT_EQ(Differ(Shot(), paused, 1844, 20, 1900, 76), 0);
}

// The game-over screen's pictures stand in their places (the quotation mark
// at 45,60 night units, the caption at 338,120 and the retry box at 405,380
// day units) and fade in from black over ticks 45 to 89.
TEST_F(NightDrawTest, TheGameOverScreenFadesInWithItsPicturesInPlace) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,Go.\ndead\ns,normal,never\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == game::state::night::DeathStatusGameover; }));
  struct Region {
    const char* name;
    int x0, y0, x1, y1;
  };
  const std::vector<Region> regions = {
      {"background", 1500, 100, 1900, 400}, {"quote", 270, 360, 384, 444},       {"caption", 676, 240, 1244, 296},
      {"retry box, left", 810, 760, 850, 860}, {"retry box, right", 1070, 760, 1110, 860},
  };
  for (std::int64_t t : {46, 60, 75, 89, 90, 100}) {
    SCOPED_TRACE(testing::Message() << "game-over tick " << t);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Tick.Elapsed() >= t; }, 200));
    ASSERT_EQ(s.Death.Tick.Elapsed(), t);
    auto want = engine::Image::New(1920, 1080);
    drawer->DeathBG().Draw(want, game::constant::pixel::NightOption());
    auto q = game::constant::pixel::NightOption();
    q.geom.Translate(270, 360);
    want.DrawImage(drawer->DeathQuote(), q);
    auto c = game::constant::pixel::DayOption();
    c.geom.Translate(676, 240);
    want.DrawImage(drawer->Discarded(), c);
    auto r = game::constant::pixel::DayOption();
    r.geom.Translate(810, 760);
    drawer->ResetButtonEffect().Draw(want, r);
    if (t <= 89) {
      const auto a = std::uint8_t(int(255 * (1 - double(t - 45) / 45)));
      want.FillRect(0, 0, 1920, 1080, engine::Color{0, 0, 0, a});
    }
    const auto shown = Shot(), wanted = want.ReadPixels();
    for (const Region& g : regions) EXPECT_EQ(Differ(shown, wanted, g.x0, g.y0, g.x1, g.y1, 1), 0) << g.name;
  }
}

// Floating out, glyph i starts to drop i ticks after the first: it falls
// P/(30-e) - P/30 pixels (P = 160 night units) e ticks into its drop, dims
// from e = 29 and has left the screen at e = 30.
TEST_F(NightDrawTest, WhisperGlyphsDropOneAfterAnother) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,HHHH\ns,normal,next\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == FloatingOut; }));
  const std::int64_t out = drawer->WhisperFloatedOutAt();
  const auto dy = [&](int i) {
    const std::int64_t T = s.Whisper.TotalTick.Elapsed();
    std::int64_t c = T - 3 * i + 2;
    if (c <= 0) c = 1;
    std::int64_t d = (i % 2) * 9 - 960 / c;
    const std::int64_t e = T - out - i;
    if (e >= 30) {
      d -= 960;
    } else if (e >= 0) {
      d += 960 / (30 - e) - 32;
    }
    return d;
  };
  for (std::int64_t e0 : {5, 15, 25, 28}) {
    SCOPED_TRACE(e0);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() - out >= e0; }));
    ASSERT_EQ(s.Whisper.Status, FloatingOut);
    const auto px = Shot();
    int tops[4];
    for (int i = 0; i < 4; ++i) {
      tops[i] = topWhite(px, 60 + 24 * i, 84 + 24 * i);
      ASSERT_GE(tops[i], 0) << "glyph " << i;
    }
    for (int i = 1; i < 4; ++i) EXPECT_EQ(tops[i] - tops[0], dy(i) - dy(0)) << "glyph " << i;
  }
  // Glyph 0 dims first, then leaves; the others still show.
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() - out >= 29; }));
  auto px = Shot();
  EXPECT_LT(topWhite(px, 60, 84), 0);
  EXPECT_GE(topWhite(px, 84, 108), 0);
  Tick(s);
  px = Shot();
  EXPECT_LT(topWhite(px, 84, 108), 0);
  EXPECT_GE(topWhite(px, 108, 132), 0);
}

// The skip icon's lit picture runs only while skipping: hovered, it stands.
TEST_F(NightDrawTest, TheSkipIconRunsOnlyWhileSkipping) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\nwait,normal,3\ngoto,midnight,today\n");
  Start(s);
  const double ix = 1796, iy = 48;
  const int frame = drawer->SkipActive().CurrentID();
  for (int i = 0; i < 5; ++i) Tick(s, MouseAt(ix, iy));  // longer than a frame, shorter than a round
  ASSERT_TRUE(s.IsSkipButtonHovered());
  ASSERT_FALSE(s.IsSkipping);
  EXPECT_EQ(drawer->SkipActive().CurrentID(), frame);
  for (int i = 0; i < 4; ++i) Tick(s, MouseAt(ix, iy, true));
  ASSERT_TRUE(s.IsSkipping);
  EXPECT_NE(drawer->SkipActive().CurrentID(), frame);
}

TEST_F(NightDrawTest, AnswersAndEarringsBecomeThePicturesActions) {
  record.ObjectMap[{"jewelrybox", "b"}] = 1;
  Night s;
  LoadNight(s, "skit,1\ncake,shore-down\naction,\nwait,normal,3\ngoto,midnight,today\n");
  Start(s);
  struct Case {
    std::string answer;
    std::vector<std::string> actions;  // the script's
    std::vector<std::string> want;     // the answer's and the earring's, in that order
  };
  const std::vector<Case> cases = {
      {"no", {"default"}, {"ans-no"}},
      {"sorry", {"default"}, {"ans-no"}},
      {"yes", {"default"}, {"ans-yes"}},
      {"naruhodo", {"default"}, {"ans-yes"}},
      {"of_course", {"default"}, {"ans-yes"}},
      {"thanks", {"default"}, {""}},
      {"", {"default"}, {""}},
      {"", {"default", "earring"}, {"", "earring_side_b"}},
      {"", {"default", "front", "earring"}, {"", "earring_front_b"}},
      {"sorry", {"default", "earring", "front"}, {"ans-no", "earring_front_b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + " with " + std::to_string(c.actions.size()) + " actions");
    Night copy = s;
    copy.Answer.ID = c.answer;
    copy.Scripter.Actions = c.actions;
    ASSERT_TRUE(drawer->Update(copy));
    const auto& got = drawer->CakeActions();
    // The script's actions, the expression, then these.
    ASSERT_EQ(got.size(), c.actions.size() + 1 + c.want.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + std::ptrdiff_t(c.actions.size())), c.actions);
    EXPECT_EQ(got[c.actions.size()].rfind("exp_", 0), 0u) << got[c.actions.size()];
    EXPECT_EQ(std::vector<std::string>(got.end() - std::ptrdiff_t(c.want.size()), got.end()), c.want);
  }
}

// While skipping, five lines of random row, height (0 to 2 night units) and
// level cross the whole picture.
TEST_F(NightDrawTest, SkippingDrawsNoiseLinesAcrossThePicture) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\nwait,normal,9\ngoto,midnight,today\n");
  Start(s);
  int framesWithLines = 0;
  for (int i = 0; i < 12; ++i) {
    Tick(s, storytest::KeyHeld(engine::Key::S));
    ASSERT_TRUE(s.IsSkipping);
    const auto shown = Shot(), plain = Picture(*drawer, DeskLift(s, drawer->ActualCake())).ReadPixels();
    int rows = 0;
    for (int y = 100; y < 1080; ++y) {
      const int n = Differ(shown, plain, 0, y, 1700, y + 1, 1);
      if (n == 0) continue;
      ++rows;
      EXPECT_GT(n, 1500) << "row " << y << " is crossed only in part";
    }
    EXPECT_LE(rows, 5 * 2 * 6);
    if (rows > 0) ++framesWithLines;
  }
  EXPECT_GE(framesWithLines, 6);
  // Not skipping: no lines.
  Tick(s);
  Tick(s);
  ASSERT_FALSE(s.IsSkipping);
  EXPECT_EQ(Differ(Shot(), Picture(*drawer, DeskLift(s, drawer->ActualCake())).ReadPixels(), 0, 100, 1700, 1080, 1), 0);
}

TEST_F(NightDrawTest, TheVoiceBlipsOnNewLettersOnly) {
  engine::audio::MixForTest(nullptr, 0);  // every voice stays alive: one per play
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\ns,normal,Go.\ns,normal,On we go.\nwait,normal,1\ngoto,midnight,today\n");
  Start(s);
  int letters = 0, emptied = 0;
  std::size_t voices = 0;
  for (int i = 0; i < 1000 && !s.Destination; ++i) {
    const std::string before = drawer->LastShownMsg();
    const std::size_t live = engine::audio::LivePlayerCount();
    Tick(s);
    if (drawer->LastShownMsg() != before) ++(drawer->LastShownMsg().empty() ? emptied : letters);
    voices += engine::audio::LivePlayerCount() - live;
  }
  ASSERT_TRUE(s.Destination.has_value());
  EXPECT_EQ(emptied, 2);  // each new line starts empty
  EXPECT_GE(letters, 8);
  EXPECT_EQ(voices, std::size_t(letters));
}

TEST_F(NightDrawTest, ANopAnswerHasNoWord) {
  Night s;
  LoadNight(s, "skit,1\ncake,desk-down\naction,\nq,yes,yes|nop\ns,normal,Say it or not.\nlabel,1,yes\ns,normal,ok\n"
               "label,1,nop\ns,normal,fine\ngoto,midnight,today\n");
  Start(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() >= 25; }));
  ASSERT_EQ(s.Scripter.Candidates.size(), 2u);
  ASSERT_EQ(s.Scripter.Candidates[1].ID, "nop");
  ASSERT_EQ(drawer->CandidateEffects().size(), 2u);
  double cx = 0, cy = 0;
  EXPECT_TRUE(drawer->CandidatePlace(0, &cx, &cy));
  EXPECT_FALSE(drawer->CandidatePlace(1, &cx, &cy));
}
}  // namespace
