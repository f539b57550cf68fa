/*
 * Checks what the drawer shows and which sounds it plays for a given game state, by drawing
 * headless frames and reading their pixels back. A test sets up r and its stats by hand, calls
 * Update so the drawer takes them in, may swap loaded pictures for marked ones through
 * TestPictures, and then inspects Frame. The swap comes after Update and before Frame, so that the
 * replacement is what gets drawn. Positions are units of a 150 x 184 inner screen, two pixels each
 * at 1280x720. With Ground(400) the view starts at stage y 216, so stage point (x, y) lands on
 * pixel (490 + 2x, 68 + 2(y - 216)) unless a test moves ScrollY.
 */
#include "game/drawer/midnight/rovezodrawer/rovezodrawer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/run.hpp"
#include "engine/text.hpp"
#include "game/resource/music.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/state/midnight/rovezo_fixture.hpp"
#include "game/tempconfig.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::midnight::rovezodrawer {

// Pictures of the tests' own in place of the stand-in art.
struct TestPictures {
  // The accessors return references into the drawer, so a test assigns straight over the loaded
  // picture and can also read it back. This one is the runner's current frame, not a whole
  // animation.
  static engine::Image& Runner(Rovezo& d) { return d.player_.current; }
  static engine::Image& Menu(Rovezo& d) { return d.menu; }
  static engine::Image& LifeAlive(Rovezo& d) { return d.lifeAlive; }
  static engine::Image& LifeDead(Rovezo& d) { return d.lifeDead; }
  static engine::Image& FlowerAlive(Rovezo& d) { return d.flowerAlive; }
  static engine::Image& FlowerDead(Rovezo& d) { return d.flowerDead; }
  static engine::Image& OrihaNormal(Rovezo& d) { return d.orihaNormal; }
  static engine::Image& OrihaTilted(Rovezo& d) { return d.orihaTilted; }
  static engine::Image& Boots(Rovezo& d) { return d.boots; }
  static engine::Image& FingerBefore(Rovezo& d) { return d.fingerBeforeShot; }
  static engine::Image& FingerAfter(Rovezo& d) { return d.fingerAfterShot; }
  static util::Animation& Paper(Rovezo& d) { return d.paper; }
};

}  // namespace game::drawer::midnight::rovezodrawer

namespace {

using namespace rovezo_test;
namespace rd = game::drawer::midnight::rovezodrawer;

// Each channel is either 0 or 255, so two different colours here are 255 apart in at least one
// channel and the tolerance of Same cannot mix them up.
constexpr engine::Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kWhite{255, 255, 255, 255}, kBlackPx{0, 0, 0, 255};

// A picture of w x h pixels coloured pixel by pixel.
template <class F>
engine::Image Picture(int w, int h, F colour) {
  engine::Pixmap p;
  p.width = w;
  p.height = h;
  // Four bytes a pixel. The sizes are widened before they are multiplied, so the product is not
  // computed in int.
  p.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const engine::Color c = colour(x, y);
      // Rows are stored from the top without padding: in a picture 9 wide, pixel (8, 1) starts at
      // byte (1 * 9 + 8) * 4 = 68.
      auto* px = &p.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
    }
  }
  return engine::Image::FromPixmap(p);
}

// Filled with one colour, its top-left pixel marked in another, so its
// place and its orientation both show.
engine::Image Marked(int w, int h, engine::Color fill, engine::Color corner) {
  // A flipped picture moves the marked pixel to another corner, which a plain fill would not
  // reveal.
  return Picture(w, h, [&](int x, int y) { return x == 0 && y == 0 ? corner : fill; });
}

// Leaves room for rounding in drawing and readback: a channel of 248 still passes for 255, 247
// does not.
bool Same(engine::Color a, engine::Color b) {
  return std::abs(a.r - b.r) < 8 && std::abs(a.g - b.g) < 8 && std::abs(a.b - b.b) < 8 && std::abs(a.a - b.a) < 8;
}

class RovezoDrawer : public ::testing::Test {
 protected:
  // The resolution is a global setting, so it is set again before each drawer is built; a test may
  // therefore leave it changed without upsetting the next. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    game::settings::Current().Resolution = "1280x720";
    ASSERT_TRUE(game::util::LoadUIText("en"));
    auto d = rd::NewRovezo();
    ASSERT_TRUE(d) << d.error().Message();
    drawer = *d;
    stats.ID = "1";
    stats.Life = 3;
    // r keeps a plain pointer to the fixture's record, so a later change to stats is seen without
    // passing it on again.
    r.Stats = &stats;
  }
  void Update() {
    // A failed ASSERT leaves only this helper: the test is marked as failed but its body goes on.
    // Tests that expect an error call the drawer directly.
    auto res = drawer->Update(r);
    ASSERT_TRUE(res) << res.error().Message();
  }
  // Draws on a new image and does not update the drawer, so a test can take several frames of one
  // state, changing the stage or the pictures in between.
  engine::Pixmap Frame() {
    engine::Image screen = engine::Image::New(1280, 720);
    drawer->Draw(screen);
    return screen.ReadPixels();
  }
  // Dark pixels in a box of screen pixels.
  static int Dark(const engine::Pixmap& p, int l, int t, int w, int h) {
    // The box is half open, so a 4 x 4 box that is fully dark gives 16. The alpha test keeps clear
    // pixels, whose colour may also be 0, from counting as dark.
    int n = 0;
    for (int y = t; y < t + h; ++y) {
      for (int x = l; x < l + w; ++x) {
        auto c = p.At(x, y);
        if (c.a > 200 && c.r < 60 && c.g < 60 && c.b < 60) ++n;
      }
    }
    return n;
  }

  // Declared first, so it is set up before the other members and torn down after them.
  testing_support::TempConfig config{"en"};
  std::shared_ptr<rd::Rovezo> drawer;
  // Stands before r, which points at it, and so outlives it.
  game::savedata::Rovezo stats;
  rs::Rovezo r{"1", nullptr};
};

// The width is a minimum, four digits for the high score and five for the meter: 7 becomes 0007,
// while 12345 is kept whole. The high score ends in the two letters cm, the meter in the single
// character ㎝.
TEST(RovezoDrawerText, ScoresAreZeroPadded) {
  EXPECT_EQ(rd::HighScoreText(7), "0007cm");
  EXPECT_EQ(rd::HighScoreText(12345), "12345cm");
  EXPECT_EQ(rd::MeterText(123), "00123㎝");
  EXPECT_EQ(rd::MeterText(0), "00000㎝");
}

TEST_F(RovezoDrawer, PromptShowsSixtyTicksAndHidesSixty) {
  // The prompt is centred on (75, 137) units of the inner screen at
  // (245, 34): screen pixels around (640, 342) at scale 2.
  auto promptAt = [&](int tick, int life) {
    stats.Life = life;
    // The tick is built anew for each call, so tick is an absolute count and not added to that of
    // the call before.
    r.Tick = {};
    r.Tick.Advance(tick);
    Update();
    return Dark(Frame(), 560, 330, 160, 24);
  };
  // The title picture is left in place here and may have dark pixels of its own in the box, so the
  // hidden state serves as the baseline instead of zero.
  const int shown = promptAt(0, 3), hidden = promptAt(60, 3);
  EXPECT_GT(shown, hidden);
  // Ticks 59, 60, 119 and 120 are the edges of a 120 tick cycle: shown for 0 to 59, hidden for 60
  // to 119, then shown again.
  EXPECT_EQ(promptAt(59, 3), shown);
  EXPECT_EQ(promptAt(119, 3), hidden);
  EXPECT_EQ(promptAt(120, 3), shown);
  EXPECT_GT(promptAt(60, 0), hidden) << "without lives the farewell stays";
}

TEST_F(RovezoDrawer, ThePromptBlinksWithTheControllersOwnUpdates) {
  // The controller's updates drive the blink, not the drawer's.
  std::vector<int> shownAt;
  for (int i = 1; i <= 125; ++i) {
    ASSERT_TRUE(r.Update());
    // Drawing a frame for each tick is not needed: every fifth one and the neighbours of the two
    // switches at 60 and 120 are enough.
    if (i % 5 != 0 && i != 59 && i != 61 && i != 119 && i != 121) continue;
    Update();
    // With the title picture gone, a dark pixel in the box can only come from the prompt, so a
    // plain test against zero will do.
    rd::TestPictures::Menu(*drawer) = engine::Image();
    if (Dark(Frame(), 560, 330, 160, 24) > 0) shownAt.push_back(i);
  }
  (void)game::resource::CurrentMusicPlayer.Close();
  // The last sample of the first showing is 59. The samples 60, 61 and onward to 119 are missing
  // because the prompt is hidden, and it is back at 120.
  EXPECT_EQ(shownAt, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 59, 120, 121, 125}));
}

TEST_F(RovezoDrawer, SoundSlotPlaysInTheTickOfTheRequestAndDeathSoundsAt30) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  Update();
  EXPECT_TRUE(drawer->Played().empty());
  r.Stage->FXTick.Change("rovezo_jump");
  Update();
  EXPECT_EQ(drawer->Played(), std::vector<std::string>{"rovezo_jump"});
  // Moves the stage one tick past the request, which must then no longer sound.
  Step(*r.Stage);
  Update();
  EXPECT_TRUE(drawer->Played().empty()) << "only in the tick of the request";

  r.Stage->Player->Dead = true;
  // The stage is not stepped in this loop, so the 30 ticks are counted in updates of the drawer
  // after the death.
  for (int i = 1; i <= 40; ++i) {
    Update();
    EXPECT_EQ(drawer->Played().size(), i == 30 ? 1u : 0u) << i;
    if (i == 30) { EXPECT_EQ(drawer->Played()[0], "rovezo_dead"); }
  }
  // An unknown name must come back as an error from Update. rfind with position 0 matches only at
  // the start, so the check is for the prefix and leaves the rest of the message open.
  r.Stage->FXTick.Change("no_such_sound");
  auto bad = drawer->Update(r);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message().rfind("failed to load fx: ", 0), 0u) << bad.error().Message();
}

TEST_F(RovezoDrawer, RunnerAnimationFollowsItsState) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  Update();
  // The stage is new and has not been stepped, so the runner has not touched the ground yet.
  EXPECT_EQ(drawer->PlayerMode(), "jump") << "before the first landing";
  PlaceRunner(*r.Stage, 75, 30);
  Settle(*r.Stage);
  Update();
  EXPECT_EQ(drawer->PlayerMode(), "land");
  // Set by hand with no step afterwards, so the physics cannot put the runner back on the ground
  // before the drawer looks.
  r.Stage->Player->OnGround = false;
  r.Stage->Player->YSpeed = 14;
  Update();
  EXPECT_EQ(drawer->PlayerMode(), "drop");
  // The runner is still off the ground with a speed of 14, so this also shows that death takes
  // precedence over falling.
  r.Stage->Player->Dead = true;
  Update();
  EXPECT_EQ(drawer->PlayerMode(), "collide");
}

TEST_F(RovezoDrawer, BlocksAreDrawnInTheViewAndVanishAfterTheGoal) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  // The ground (stage y 380..400) is the bottom 20 units of the view.
  Update();
  auto p = Frame();
  // View y 170 is stage y 386, inside the ground, and view y 150 is stage y 366, in the empty
  // space above it.
  EXPECT_EQ(Dark(p, 490 + 20, 68 + 2 * 170, 4, 4), 16);
  EXPECT_EQ(Dark(p, 490 + 20, 68 + 2 * 150, 4, 4), 0);
  // The view now spans stage y 186 to 370 and ends above the ground at 380.
  r.Stage->ScrollY -= 30;  // the view moves up: the ground leaves it
  Update();
  EXPECT_EQ(Dark(Frame(), 490 + 20, 68 + 2 * 170, 4, 4), 0);
  // The scroll is put back first, so that the goal alone can explain the missing ground.
  r.Stage->ScrollY += 30;
  r.Stage->KilledOrihaTick.Change("1");
  Update();
  EXPECT_EQ(Dark(Frame(), 490 + 20, 68 + 2 * 170, 4, 4), 0) << "after the goal only the giant remains";
}

// The inner screen's pixel (x, y) on the 1280x720 screen.
constexpr int kInnerX = 490, kInnerY = 68;

TEST_F(RovezoDrawer, RunnerPictureIsMirroredAndShiftedWhenFacingLeft) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  PlaceRunner(*r.Stage, 75, 100);  // box x 72.5..77.5, stage y 293..300
  // A 9 x 15 frame: left column red under a green top pixel, right column
  // blue, the rest clear. Halved at scale 2, one picture pixel is one
  // screen pixel.
  const engine::Image frame = Picture(9, 15, [](int x, int y) {
    // The green pixel tells top from bottom and the two side columns tell left from right, so a
    // flip along either axis would show.
    if (x == 0) return y == 0 ? kGreen : kRed;
    if (x == 8) return kBlue;
    return engine::Color{};
  });
  struct Case {
    bool left;
    // Flipping the 9 wide frame about its left edge puts column 0 at -1 and column 8 at -9. The
    // shift by 5 brings them to 4 and -4, the values for the left-facing case.
    int green, red, blue;  // screen x of the columns, from the box's left edge
  };
  // Facing left: flipped, then shifted by the box's 5 units before halving.
  for (auto c : {Case{false, 0, 0, 8}, Case{true, 4, 4, -4}}) {
    r.Stage->Player->IsFacingLeft = c.left;
    Update();
    // Assigned anew in each round, after Update, so that the test's frame is the one drawn.
    rd::TestPictures::Runner(*drawer) = frame;
    auto p = Frame();
    // The box's left edge at 72.5 units is 145 pixels, and its top at stage y 293 is 77 units
    // below the top of the view.
    const int x0 = kInnerX + 145, y0 = kInnerY + 2 * (293 - 216);
    EXPECT_TRUE(Same(p.At(x0 + c.green, y0), kGreen)) << c.left;
    EXPECT_TRUE(Same(p.At(x0 + c.red, y0 + 8), kRed)) << c.left;
    EXPECT_TRUE(Same(p.At(x0 + c.blue, y0 + 8), kBlue)) << c.left;
    EXPECT_TRUE(Same(p.At(x0 + c.red, y0 - 1), kWhite)) << c.left << ": top edge at the box's top";
  }
}

TEST_F(RovezoDrawer, GiantTiltsAfterThirtyTicksAndSinksFromSixtyFive) {
  Scale scale;
  r.Mode = rs::ModeStage;
  rs::Blueprint b = Ground(400);
  b.Oriha = {6, 0};  // top-left at stage (6, 67)
  r.Stage = Make(b);
  // With the view at the stage's top, stage y and view y are the same, so the giant's top at 67
  // needs no correction.
  r.Stage->ScrollY = 0;
  Update();
  // One swap serves all the cases, because the loop below only draws: which picture is used and
  // how far it sinks follow from the goal timer at drawing time.
  rd::TestPictures::OrihaNormal(*drawer) = Marked(141, 333, kRed, kGreen);
  rd::TestPictures::OrihaTilted(*drawer) = Marked(141, 333, kBlue, kYellow);
  struct Case {
    int count;  // of the goal timer; -1 before the goal
    bool tilted;
    int sink;   // units
  };
  // The sink grows by 30 units at 65 and again every 5 ticks in these cases: 69 is still at 30, 70
  // gives 60 and 75 gives 90. The tilt comes earlier, between 29 and 30.
  const Case cases[] = {{-1, false, 0}, {0, false, 0},  {29, false, 0}, {30, true, 0},  {59, true, 0},
                        {64, true, 0},  {65, true, 30}, {69, true, 30}, {70, true, 60}, {75, true, 90}};
  for (auto c : cases) {
    // Cleared for each case, so that -1 really stands for a goal not yet reached and the other
    // counts start from nothing.
    r.Stage->KilledOrihaTick = {};
    if (c.count >= 0) {
      r.Stage->KilledOrihaTick.Change("1");
      r.Stage->KilledOrihaTick.Advance(c.count);
    }
    auto p = Frame();
    // For a count of 70 the sink is 60, so the top edge is expected at 68 + 2 * 127 = 322.
    const int x = kInnerX + 12, y = kInnerY + 2 * (67 + c.sink);
    EXPECT_TRUE(Same(p.At(x, y), c.tilted ? kYellow : kGreen)) << c.count;
    EXPECT_TRUE(Same(p.At(x + 3, y + 3), c.tilted ? kBlue : kRed)) << c.count;
    EXPECT_TRUE(Same(p.At(x, y - 1), kWhite)) << c.count << ": the giant's top";
  }
}

TEST_F(RovezoDrawer, AFlowerWiltsOnceItsTimerPassesFour) {
  Scale scale;
  r.Mode = rs::ModeStage;
  rs::Blueprint b = Ground(400);
  // The second number is the height of the flower's foot above the stage's bottom: 400 - 20 = 380.
  b.Flowers.push_back({100, 20});  // box x 100..115, stage y 363..380
  r.Stage = Make(b);
  Update();
  rd::TestPictures::FlowerAlive(*drawer) = Marked(15, 17, kGreen, kRed);
  // The wilted picture is wider, 21 against 15, yet both must start at the box's left edge, which
  // the checks below hold them to.
  rd::TestPictures::FlowerDead(*drawer) = Marked(21, 17, kBlue, kYellow);
  // The key is the middle of the box's bottom edge, (100 + 115) / 2 = 107.5 and 380. It has to
  // match exactly for the timer to be found.
  const rs::FlowerKey key{107.5, 380};
  for (int t : {-1, 0, 4, 5, 124}) {
    // Without an entry the flower has no timer, the case of -1. The subscript below creates a
    // fresh one, so each count starts at zero.
    r.Stage->FlowerMap->clear();
    if (t >= 0) (*r.Stage->FlowerMap)[key].Advance(t);
    auto p = Frame();
    const int x = kInnerX + 200, y = kInnerY + 2 * (363 - 216);
    const bool wilted = t > 4;
    EXPECT_TRUE(Same(p.At(x, y), wilted ? kYellow : kRed)) << t;
    EXPECT_TRUE(Same(p.At(x + 3, y + 3), wilted ? kBlue : kGreen)) << t;
    EXPECT_TRUE(Same(p.At(x - 1, y), kWhite)) << t;
  }
}

TEST_F(RovezoDrawer, LivesAreDrawnOnTheTitleAndBesideTheMeter) {
  Scale scale;
  struct Place {
    rs::Mode mode;
    int x, y;  // screen pixel of the first mark's top-left
  };
  // Title marks at (63 + 8i, 116) units, the meter's at (124 + 8i, 1).
  for (auto at : {Place{rs::ModeIndex, kInnerX + 126, kInnerY + 232}, Place{rs::ModeStage, kInnerX + 248, kInnerY + 2}}) {
    r.Mode = at.mode;
    // The title is drawn with no stage at all, which the drawer has to accept.
    r.Stage = at.mode == rs::ModeStage ? Make(Ground(400)) : nullptr;
    for (int life = 0; life <= 3; ++life) {
      stats.Life = life;
      Update();
      rd::TestPictures::Menu(*drawer) = engine::Image();
      // Different fills and corners for the two pictures show both which one was chosen and that
      // it sits the right way round.
      rd::TestPictures::LifeAlive(*drawer) = Marked(7, 7, kGreen, kRed);
      rd::TestPictures::LifeDead(*drawer) = Marked(7, 7, kBlue, kYellow);
      auto p = Frame();
      for (int i = 0; i < 3; ++i) {
        const int x = at.x + 16 * i;
        // Three marks are drawn whatever the number of lives: with 2 lives, marks 0 and 1 are
        // alive and mark 2 is dead.
        const bool alive = i < life;
        EXPECT_TRUE(Same(p.At(x, at.y), alive ? kRed : kYellow)) << at.mode << " life " << life << " mark " << i;
        EXPECT_TRUE(Same(p.At(x + 3, at.y + 3), alive ? kGreen : kBlue)) << at.mode << " " << life << " " << i;
        EXPECT_TRUE(Same(p.At(x - 1, at.y - 1), kWhite)) << at.mode << " " << life << " " << i;
      }
    }
  }
}

// The inner screen of a text alone on white, drawn where the drawer puts
// a text centred on (cx, cy) units.
engine::Pixmap TextAlone(const std::string& text, int layout, double cx, double cy) {
  // The reference comes from the same font and text code as the game's, so no stored picture is
  // needed, and a text in the wrong place or layout shows up as differing pixels.
  engine::Image img = engine::Image::New(300, 368);
  img.FillRect(0, 0, 300, 368, kWhite);
  auto o = game::util::fontutil::Option(game::util::fontutil::Layout(layout));
  o.primary = engine::Align::Center;
  o.secondary = engine::Align::Center;
  // With both alignments centred, the translated point is the middle of the text. The factor 2
  // turns units into pixels, so this holds at 1280x720 only.
  o.geom.Translate(2 * cx, 2 * cy);
  o.color.ScaleWithColor(kBlackPx);
  engine::DrawText(img, text, game::util::fontutil::Font(), o);
  return img.ReadPixels();
}

// The same limits as in the fixture's Dark.
bool IsDark(engine::Color c) { return c.a > 200 && c.r < 60 && c.g < 60 && c.b < 60; }

// Pixels of rows [top, bottom) of the inner screen whose darkness differs
// from the reference; -1 when the reference has no dark pixel there.
int Mismatches(const engine::Pixmap& frame, const engine::Pixmap& ref, int top, int bottom) {
  // Missing and surplus dark pixels both count. The -1 guards against comparing nothing with
  // nothing, which would otherwise pass as 0.
  int diff = 0, dark = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < 300; ++x) {
      const bool want = IsDark(ref.At(x, y));
      dark += want;
      // The reference holds just the inner screen, while the frame is the whole screen, hence the
      // offset on one side only.
      diff += want != IsDark(frame.At(kInnerX + x, kInnerY + y));
    }
  }
  return dark == 0 ? -1 : diff;
}

TEST_F(RovezoDrawer, ClearTextShowsFromTheClearAndTheTitleKeepsTheMark) {
  Scale scale;
  // The play stage: "cleared" in layout 2 on (75, 98) from goal tick 170.
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  const auto cleared = TextAlone(game::util::GetLocalizedText("rovezo", "cleared"), 2, 75, 98);
  for (int count : {0, 169, 170, 171, 400}) {
    r.Stage->KilledOrihaTick.Change("1");
    r.Stage->KilledOrihaTick.Advance(count);
    Update();
    auto p = Frame();
    if (count < 170) {
      // The rows 150 to 240 enclose the text's middle at 2 * 98 = 196, the same rows that are
      // compared once it is shown.
      EXPECT_EQ(Dark(p, kInnerX, kInnerY + 150, 300, 90), 0) << count;
    } else {
      EXPECT_EQ(Mismatches(p, cleared, 150, 240), 0) << count;
    }
  }

  // The title: the high score, or the mark once cleared, in layout 1 on
  // (75, 103).
  r.Mode = rs::ModeIndex;
  r.Stage = nullptr;
  // The high score stays at 7 in both rounds, so the mark has to replace a score that is there.
  stats.HighScore = 7;
  for (bool isCleared : {false, true}) {
    stats.Cleared = isCleared;
    Update();
    rd::TestPictures::Menu(*drawer) = engine::Image();
    const auto want = TextAlone(isCleared ? game::util::GetLocalizedText("rovezo", "cleared") : "0007cm", 1, 75, 103);
    EXPECT_EQ(Mismatches(Frame(), want, 186, 226), 0) << isCleared;
  }
}

TEST_F(RovezoDrawer, ARequestIsPlayedOnceWhileTheStageStandsStill) {
  // The phone's menu holds the stage still but keeps updating the drawer.
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  // The stage stands at a count of one from here on, so each of the ten updates meets the same
  // request again.
  Step(*r.Stage);
  r.Stage->FXTick.Change("rovezo_jump");
  int plays = 0;
  for (int i = 0; i < 10; ++i) {
    Update();
    // Summed over all the updates, so a repeat in any of them would be noticed.
    plays += int(drawer->Played().size());
  }
  EXPECT_EQ(plays, 1);
  // The next request of the same name, a tick later, plays again.
  Step(*r.Stage);
  r.Stage->FXTick.Change("rovezo_jump");
  Update();
  EXPECT_EQ(drawer->Played(), std::vector<std::string>{"rovezo_jump"});
  // So does the first request of a fresh stage that stands at the same count.
  r.Stage = Make(Ground(400));
  // Two steps bring this stage to the count at which the old one made its last request, under the
  // same name. Only the change of stage tells the two requests apart.
  Step(*r.Stage);
  Step(*r.Stage);
  r.Stage->FXTick.Change("rovezo_jump");
  Update();
  EXPECT_EQ(drawer->Played(), std::vector<std::string>{"rovezo_jump"});
}

TEST_F(RovezoDrawer, HeldTicksKeepTheDeathCountAndTheFramesButFollowTheResolution) {
  Scale scale;
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  Update();
  r.Stage->Player->Dead = true;
  for (int i = 0; i < 10; ++i) Update();
  ASSERT_EQ(drawer->DeathTicks(), 10);
  const int frame = drawer->PlayerFrame();
  game::settings::Current().Resolution = "1920x1080";
  // Forty held ticks are more than the 20 still missing, so the death sound would come in this
  // loop if Hold counted them.
  for (int i = 0; i < 40; ++i) {
    drawer->Hold(r);
    EXPECT_TRUE(drawer->Played().empty()) << i;
  }
  EXPECT_EQ(drawer->DeathTicks(), 10);
  EXPECT_EQ(drawer->PlayerFrame(), frame);
  EXPECT_EQ(drawer->PlayerMode(), "collide");
  // 1080 / 720 is 1.5, which makes 300 x 368 into 450 x 552.
  EXPECT_EQ(drawer->InnerScreen().Width(), 450) << "the settings page may change the resolution meanwhile";
  EXPECT_EQ(drawer->InnerScreen().Height(), 552);
  std::vector<int> at;
  for (int i = 1; i <= 25; ++i) {
    Update();
    for (const auto& name : drawer->Played()) {
      if (name == "rovezo_dead") at.push_back(i);
    }
  }
  // Ten ticks were counted before the hold, so the twentieth update after it is the thirtieth of
  // the death.
  EXPECT_EQ(at, std::vector<int>{20});
}

TEST_F(RovezoDrawer, BootsAndFingersAreMirroredForTheirWayAndScrollWithTheView) {
  Scale scale;
  r.Mode = rs::ModeStage;
  struct Case {
    bool left, shot;
  };
  for (auto c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    // A new stage for each case, so no shape from the case before is left in its space.
    r.Stage = Make(Ground(400));  // view from stage y 216
    auto& st = *r.Stage;
    // A boot at (30, 250): its 90 x 184 picture from screen (550, 136).
    const rs::FlowerKey fk{75, 434};
    rs::Boots boot{fk, -1, c.left};
    auto bootShape = rs::createNewBootsPolygon(c.left, {30, 250});
    bootShape.AddTags(rs::TagBoots | rs::TagDanger);
    // The handle has to be stored before boot is copied into the map below, as the copy would not
    // receive it later.
    boot.object = st.Space.Add(bootShape);
    st.BootsMap[fk] = boot;
    // The current key has to name an entry that is in the map, so the entry is put in first. The
    // finger follows the same order.
    st.CurrentBoots = fk;
    // A finger at (40, 260), its box from (40, 267): its 67 x 60 picture
    // from screen (570, 170).
    const rs::PaperKey pk{60, 280};
    rs::Finger finger{c.left, c.shot, pk, -1};
    auto fingerShape = rs::createNewFingerPolygon(c.left, {40, 260});
    fingerShape.AddTags(rs::TagFinger);
    finger.object = st.Space.Add(fingerShape);
    st.FingerMap[pk] = finger;
    st.CurrentFinger = pk;
    Update();
    rd::TestPictures::Boots(*drawer) = Marked(90, 184, kBlue, kYellow);
    // The two finger pictures have their colours swapped, so taking the wrong one for the shot
    // fails both the corner and the fill check.
    rd::TestPictures::FingerBefore(*drawer) = Marked(67, 60, kGreen, kRed);
    rd::TestPictures::FingerAfter(*drawer) = Marked(67, 60, kRed, kGreen);
    auto p = Frame();
    // Mirrored pictures are shifted by the shape's box width (boot 89,
    // finger 48 units), so the marked corner lands at the far end.
    const int bootCorner = c.left ? 550 + 176 : 550;
    // A picture pixel is two screen pixels here. Mirrored, column 0 goes to -1 and the shift by 89
    // brings it to 88, which is 176 pixels from the box's left edge.
    EXPECT_TRUE(Same(p.At(bootCorner, 136), kYellow)) << c.left;
    EXPECT_TRUE(Same(p.At(c.left ? 550 : 726, 136), kBlue)) << c.left;
    EXPECT_TRUE(Same(p.At(bootCorner, 135), kWhite)) << c.left << ": the boot's top";
    // The boots are drawn over the finger: the boot out of the view.
    st.Space.SetPosition(boot.object, {30, 2000});
    p = Frame();
    // As for the boot: column 0 goes to -1 + 48 = 47, which is 94 pixels. The picture is 67 wide,
    // so a mirrored one reaches past the box's left edge.
    const int fingerCorner = c.left ? 570 + 94 : 570;
    const engine::Color corner = c.shot ? kGreen : kRed, fill = c.shot ? kRed : kGreen;
    EXPECT_TRUE(Same(p.At(fingerCorner, 170), corner)) << c.left << c.shot;
    EXPECT_TRUE(Same(p.At(c.left ? 570 : 662, 172), fill)) << c.left << c.shot;
    EXPECT_TRUE(Same(p.At(fingerCorner, 169), kWhite)) << c.left << c.shot;
  }
}

TEST_F(RovezoDrawer, PapersAreDrawnAtTheirBoxInTheView) {
  Scale scale;
  r.Mode = rs::ModeStage;
  rs::Blueprint b = Ground(400);
  // The foot is 100 units above the stage's bottom, at 300, and the box is 32 high, so its top is
  // at 268.
  b.Papers.push_back({10, 100});  // box x 10..42, stage y 268..300
  r.Stage = Make(b);
  Update();
  game::util::Frame f;
  // With a single frame, the animation has just this one picture to show.
  f.Image = Marked(32, 32, kBlue, kYellow);
  f.Length = 3;
  rd::TestPictures::Paper(*drawer) = game::util::Animation::Make({f}, true);
  auto p = Frame();
  const int x = kInnerX + 20, y = kInnerY + 2 * (268 - 216);
  EXPECT_TRUE(Same(p.At(x, y), kYellow));
  EXPECT_TRUE(Same(p.At(x + 3, y + 3), kBlue));
  EXPECT_TRUE(Same(p.At(x - 1, y), kWhite));
}

TEST_F(RovezoDrawer, TheMeterStripCoversTheStageAndTheTitlePictureIsAtTheNightScale) {
  Scale scale;
  r.Mode = rs::ModeStage;
  rs::Blueprint b = Ground(400);
  // Heights count from the stage's bottom, so 168 to 184 is stage y 216 to 232.
  for (int seg = 0; seg < 50; ++seg) b.Platforms.push_back({seg, 168, 184});  // the view's top 16 units
  r.Stage = Make(b);
  Update();
  auto p = Frame();
  // Ten pixels down is 5 units and must be strip; 28 pixels down is 14 units, still within the
  // blocks, and must show them.
  EXPECT_TRUE(Same(p.At(kInnerX + 200, kInnerY + 10), kWhite)) << "the strip over the blocks";
  EXPECT_TRUE(Same(p.At(kInnerX + 200, kInnerY + 28), kBlackPx)) << "the blocks below it";

  // The title picture: 2 units, 4 screen pixels, to a picture pixel.
  r.Mode = rs::ModeIndex;
  r.Stage = nullptr;
  Update();
  // At four pixels each, 75 columns fill the inner width of 300 exactly, while 99 rows make 396
  // and run past its height of 368.
  rd::TestPictures::Menu(*drawer) = Marked(75, 99, kBlue, kYellow);
  p = Frame();
  // The marked pixel covers offsets 0 to 3 both ways, and offset 4 is the first of the fill.
  EXPECT_TRUE(Same(p.At(kInnerX, kInnerY), kYellow));
  EXPECT_TRUE(Same(p.At(kInnerX + 3, kInnerY + 3), kYellow));
  EXPECT_TRUE(Same(p.At(kInnerX + 4, kInnerY), kBlue));
  EXPECT_TRUE(Same(p.At(kInnerX, kInnerY + 4), kBlue));
}

TEST_F(RovezoDrawer, TheTitlePictureFollowsTheLanguage) {
  auto pixels = [](const char* file) {
    auto img = game::util::LoadImage(std::string("images/midnight/rovezo/") + file);
    EXPECT_TRUE(img) << file;
    // A file that fails to load gives an empty list besides the recorded failure, so the image is
    // not touched.
    return img ? img->ReadPixels().rgba : std::vector<std::uint8_t>{};
  };
  const auto ko = pixels("menu_ko.png"), zh = pixels("menu_zh.png"), other = pixels("menu_default.png");
  // If the files were alike, the comparisons below could not tell which one had been chosen.
  ASSERT_NE(ko, other);
  ASSERT_NE(zh, other);
  struct Case {
    const char* lang;
    const std::vector<std::uint8_t>* want;
  };
  for (auto c : {Case{"ko", &ko}, Case{"zh-cn", &zh}, Case{"zh-tw", &zh}, Case{"ja", &other}, Case{"en", &other}}) {
    // Set before the drawer is built, and a new one is built for each language. Both Chinese
    // variants share one picture, and Japanese and English take the default.
    game::settings::Current().Lang = c.lang;
    auto d = rd::NewRovezo();
    ASSERT_TRUE(d) << c.lang << ": " << d.error().Message();
    EXPECT_EQ(rd::TestPictures::Menu(**d).ReadPixels().rgba, *c.want) << c.lang;
  }
  game::settings::Current().Lang = "en";
}

TEST_F(RovezoDrawer, EveryDeathSoundsThirtyTicksAfterIt) {
  Scale scale;
  r.Mode = rs::ModeStage;
  // The same drawer sees both deaths. The first round ends 45 updates into its death, so a count
  // carried over would already be past 30 in the second.
  for (int attempt = 0; attempt < 2; ++attempt) {
    r.Stage = Make(Ground(400));
    // Lets the drawer see the new stage with a living runner before the death.
    Update();
    r.Stage->Player->Dead = true;
    std::vector<int> at;
    for (int i = 1; i <= 45; ++i) {
      Update();
      for (const auto& name : drawer->Played()) {
        if (name == "rovezo_dead") at.push_back(i);
      }
    }
    EXPECT_EQ(at, std::vector<int>{30}) << "attempt " << attempt;
  }
}

TEST_F(RovezoDrawer, WithoutLivesTheTitleBidsFarewellAndShowsItsStage) {
  Scale scale;
  r.Mode = rs::ModeIndex;
  stats.Life = 0;
  const auto farewell = TextAlone(game::util::GetLocalizedText("rovezo", "see_you_tomorrow"), 1, 75, 137);
  // Ticks 60 and 61 fall in the half of the cycle in which the usual prompt is hidden.
  for (int tick : {0, 60, 61}) {
    r.Tick = {};
    r.Tick.Advance(tick);
    Update();
    rd::TestPictures::Menu(*drawer) = engine::Image();
    EXPECT_EQ(Mismatches(Frame(), farewell, 256, 292), 0) << tick;
  }
  // The title stage's ground, stage y 164..184, over the title picture.
  auto index = rs::newIndexStage();
  ASSERT_TRUE(index) << index.error().Message();
  r.Stage = *index;
  Update();
  rd::TestPictures::Menu(*drawer) = Marked(75, 99, kBlue, kYellow);
  auto p = Frame();
  // The ground is 20 units or 40 rows high, and each of its 12000 pixels has to be dark, so the
  // title picture must not show through.
  EXPECT_EQ(Dark(p, kInnerX, kInnerY + 2 * 164, 300, 40), 300 * 40);
  EXPECT_TRUE(Same(p.At(kInnerX + 4, kInnerY + 300), kBlue)) << "the picture above the ground";
}

TEST_F(RovezoDrawer, InnerScreenFollowsTheResolution) {
  r.Mode = rs::ModeStage;
  r.Stage = Make(Ground(400));
  Update();
  EXPECT_EQ(drawer->InnerScreen().Width(), 300);
  EXPECT_EQ(drawer->InnerScreen().Height(), 368);
  game::settings::Current().Resolution = "1920x1080";
  // The new size is taken over by an ordinary update of the same drawer, without building another.
  Update();
  EXPECT_EQ(drawer->InnerScreen().Width(), 450);
  EXPECT_EQ(drawer->InnerScreen().Height(), 552);
  game::settings::Current().Resolution = "1280x720";
}

}  // namespace

namespace {
TEST_F(RovezoDrawer, ScreenshotOfThePlayStage) {
  Scale scale;
  auto s = rs::newNormalStage();
  ASSERT_TRUE(s);
  r.Mode = rs::ModeStage;
  r.Stage = *s;
  // Gives the runner time to land; the check of OnGround further down relies on it.
  for (int i = 0; i < 30; ++i) Step(*r.Stage);
  Update();
  engine::Image screen = engine::Image::New(1280, 720);
  drawer->Draw(screen);
  // Creates missing parents too and accepts a folder that already exists, so the test can be run
  // again.
  std::filesystem::create_directories(ORIHA_BINARY_DIR "/screenshots");
  const std::string path = ORIHA_BINARY_DIR "/screenshots/rovezo_stage.png";
  const auto shown = screen.ReadPixels();
  ASSERT_TRUE(engine::SavePNG(shown, path));

  // The file holds the frame: the stage's view, not a blank or the title.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep the line from being read as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto p = engine::DecodePNG(bytes);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, 1280);
  ASSERT_EQ(p->height, 720);
  // PNG is lossless, so the bytes must match exactly and no tolerance is used.
  EXPECT_EQ(p->rgba, shown.rgba);
  const auto& st = *r.Stage;
  // The fixed positions below hold only for a view at the stage's bottom, so this stops the test
  // if it has scrolled.
  ASSERT_EQ(st.ScrollY, st.Height - rs::VIEW_HEIGHT) << "the view is still on the bottom";
  // The ground fills the bottom 20 units of the view from edge to edge.
  EXPECT_EQ(Dark(*p, 490, 68 + 2 * 166, 300, 36), 300 * 36);
  // The meter's white strip, its figures at the left, nothing in its middle.
  EXPECT_GT(Dark(*p, 490 + 4, 68, 60, 24), 0);
  EXPECT_EQ(Dark(*p, 490 + 120, 68, 100, 24), 0);
  // The runner's picture within its box, which stands on the ground.
  ASSERT_TRUE(st.Player->OnGround);
  const auto box = st.Space.At(st.Player->Object).Box();
  int drawn = 0;
  for (int y = int(2 * (box.Top - st.ScrollY)); y < int(2 * (box.Bottom - st.ScrollY)); ++y) {
    // Starts 4 pixels left of the box, because a picture facing left reaches that far beyond it.
    for (int x = int(2 * box.Left) - 4; x < int(2 * box.Right); ++x) {
      // Anything but opaque white counts, since the runner's picture need not be dark. The
      // comparison adds 1 or 0.
      drawn += p->At(490 + x, 68 + y) != engine::Color{255, 255, 255, 255};
    }
  }
  EXPECT_GT(drawn, 20);
}
}  // namespace
