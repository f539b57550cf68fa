#include "game/drawer/basic/basic.hpp"

#include <gtest/gtest.h>

#include "../../state/basic/story_fixture.hpp"

namespace {

using game::state::basic::Basic;

class StoryDrawerTest : public storytest::StoryTest {
 protected:
  // Loads the script, makes the drawer and runs both for n ticks.
  void Run(Basic& s, const std::string& script, int n, const std::string& id = "test") {
    LoadScript(s, script, id);
    Tick(s);
    auto d = game::drawer::basic::NewBasic();
    ASSERT_TRUE(d) << d.error().Message();
    drawer.emplace(std::move(*d));
    ASSERT_TRUE(drawer->Update(s));
    for (int i = 1; i < n; ++i) {
      Tick(s);
      auto r = drawer->Update(s);
      ASSERT_TRUE(r) << r.error().Message();
    }
  }
  engine::Pixmap Shot() {
    auto screen = engine::Image::New(1920, 1080);
    drawer->Draw(screen);
    return screen.ReadPixels();
  }

  std::optional<game::drawer::basic::Basic> drawer;
};

TEST_F(StoryDrawerTest, ThreeLayoutsPlaceThePicture) {
  struct Point {
    int x, y;
    bool covered;
  };
  struct Case {
    std::string layout;
    std::vector<Point> points;
  };
  // Box: 1280x720 from x 320; full: the whole screen; ribbon: 1280x720 from 0.
  const std::vector<Case> cases = {
      {"box", {{100, 100, false}, {960, 100, true}, {1700, 100, false}}},
      {"full", {{100, 100, true}, {1700, 100, true}, {1700, 700, true}}},
      {"ribbon", {{100, 100, true}, {960, 100, true}, {1700, 100, false}}},
  };
  for (const auto& c : cases) {
    Basic s;
    Run(s, "cake,story-room\naction\nlayout," + c.layout + "\nm,hello there\nm,next\n", 40);
    const auto px = Shot();
    for (const auto& p : c.points) {
      EXPECT_EQ(px.At(p.x, p.y).a == 255, p.covered) << c.layout << " at " << p.x << "," << p.y;
    }
    // Below 360 dp the dialogue band is black, and the text is drawn in it
    // from (456, 810).
    EXPECT_EQ(px.At(40, 1060), (engine::Color{0, 0, 0, 255})) << c.layout;
    bool text = false;
    for (int y = 810; y < 850 && !text; ++y) {
      for (int x = 456; x < 700 && !text; ++x) text = px.At(x, y).r > 128;
    }
    EXPECT_TRUE(text) << c.layout;
  }
}

TEST_F(StoryDrawerTest, SlidesMoveThePictureAndAResetPutsItBack) {
  struct Case {
    std::string slide;
    double first, last;  // offset after the first tick and once at rest
  };
  // The first tick's speed is 0.25 (horizontal) or 0.5 (vertical); a right
  // or bottom slide runs from 0 back to about minus its length.
  for (const Case& c : {Case{"left,420", -419.5, -2.0}, Case{"right,420", -0.25, -417.75},
                        Case{"top,420", -419.0, -4.0}}) {
    Basic s;
    Run(s, "cake,story-room\naction\nlayout,full\nslide," + c.slide + "\nm,x\nslide,reset\nm,y\n", 1);
    EXPECT_DOUBLE_EQ(drawer->BoxOffset().v, c.first) << c.slide;
    for (int i = 0; i < 700; ++i) {
      Tick(s);
      ASSERT_TRUE(drawer->Update(s));
    }
    EXPECT_DOUBLE_EQ(drawer->BoxOffset().v, c.last) << c.slide;
    Click(s);
    Click(s);
    ASSERT_TRUE(drawer->Update(s));
    EXPECT_EQ(drawer->BoxOffset().v, 0) << c.slide;
  }
}

TEST_F(StoryDrawerTest, ChapterCardsDrawNoFooterIcons) {
  for (const auto& [id, drawn] : std::vector<std::pair<std::string, bool>>{{"prologue", true}, {"chapter9", false}}) {
    Basic s;
    Run(s, "m,a line\nm,next\n", 40, id);
    const auto px = Shot();
    // The skip and backlog boxes: 1842,940 - 1884,1044 at 1920 wide.
    bool lit = false;
    for (int y = 940; y <= 1044 && !lit; ++y) {
      for (int x = 1842; x <= 1884 && !lit; ++x) lit = px.At(x, y).r + px.At(x, y).g + px.At(x, y).b > 0;
    }
    EXPECT_EQ(lit, drawn) << id;
  }
}

TEST_F(StoryDrawerTest, FadeInStepsEveryThreeTicks) {
  Basic s;
  Run(s, "cake,story-room\naction\nlayout,full\nm,hello\n", 1);
  const auto bg = [&] { return Shot().At(960, 300); };
  const auto first = bg();
  EXPECT_EQ(first.r + first.g + first.b, 0);  // black at count 0 to 2
  // The brightness after each tick: it only ever rises, and only on every
  // third tick, until the fade is over.
  std::vector<int> sums;
  for (int i = 0; i < 40; ++i) {
    Tick(s);
    ASSERT_TRUE(drawer->Update(s));
    const auto c = bg();
    sums.push_back(c.r + c.g + c.b);
  }
  // The stand-in room's first frame lasts 14 ticks; after that the picture
  // itself changes, so the steps are read on those ticks only.
  constexpr std::size_t kFirstFrame = 14;
  std::vector<int> steps;  // ticks on which it changed
  for (std::size_t i = 1; i < kFirstFrame; ++i) {
    EXPECT_GE(sums[i], sums[i - 1]) << "tick " << i;
    if (sums[i] != sums[i - 1]) steps.push_back(int(i));
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 4, 7, 10, 13}));
  EXPECT_GT(sums.back(), 0);
}

TEST_F(StoryDrawerTest, BacklogPanelAndFooterGlyphs) {
  Basic s;
  Run(s, "cake,story-room\naction\nlayout,full\nm,one\nm,two\nm,three\n", 40);
  auto closed = Shot();
  Tick(s, storytest::Wheel(1));
  ASSERT_TRUE(s.IsBacklogVisible);
  ASSERT_TRUE(drawer->Update(s));
  auto open = Shot();
  // The panel covers 235 to 1685 at 1920 wide; outside it the scene is dimmed.
  // A lit point of the scene left of the panel must come out darker.
  auto sum = [](engine::Color c) { return int(c.r) + c.g + c.b; };
  int lx = -1, ly = -1;
  for (int y = 0; y < 1080 && lx < 0; y += 8) {
    for (int x = 0; x < 230 && lx < 0; x += 8) {
      if (sum(closed.At(x, y)) > 60) lx = x, ly = y;
    }
  }
  ASSERT_GE(lx, 0) << "nothing lit left of the panel";
  EXPECT_LT(sum(open.At(lx, ly)), sum(closed.At(lx, ly))) << lx << "," << ly;
  EXPECT_NE(open.At(960, 100), closed.At(960, 100));

  // With the pad in use its X and Y glyphs sit left of the skip and backlog
  // icons (1842,940 - 1884,1044), on the black dialogue band.
  Basic p;
  Run(p, "cake,story-room\naction\nlayout,full\nm,one\nm,two\n", 40);
  // Lit rows in the glyphs' column, in the skip half and the backlog half.
  const auto glyphRows = [](const engine::Pixmap& px) {
    std::pair<int, int> rows{0, 0};
    for (int y = 930; y < 1054; ++y) {
      bool lit = false;
      for (int x = 1770; x < 1836 && !lit; ++x) lit = px.At(x, y).r + px.At(x, y).g + px.At(x, y).b > 0;
      if (lit) ++(y < 992 ? rows.first : rows.second);
    }
    return rows;
  };
  EXPECT_EQ(glyphRows(Shot()), (std::pair<int, int>{0, 0})) << "glyphs without the pad";
  Tick(p, storytest::Pad(0, 0.9));
  ASSERT_TRUE(drawer->Update(p));
  Tick(p, storytest::Pad(0, 0));
  ASSERT_TRUE(drawer->Update(p));
  ASSERT_TRUE(game::util::input::UsingGamepad());
  ASSERT_EQ(storytest::CurrentLine(p), "one");
  const auto [skipRows, backlogRows] = glyphRows(Shot());
  EXPECT_GT(skipRows, 10) << "no X glyph by the skip icon";
  EXPECT_GT(backlogRows, 10) << "no Y glyph by the backlog icon";
}

TEST_F(StoryDrawerTest, ScriptSoundsAreDecodedOnce) {
  Basic s;
  Run(s, "fx,ui_change\nm,one\nfx,ui_change\nm,two\n", 5);
  ASSERT_EQ(drawer->ScriptSounds().size(), 1u);
  // The decoded samples themselves: a second decode would put new ones in
  // the map under the same name.
  const auto first = drawer->ScriptSounds().at("ui_change").Source();
  ASSERT_TRUE(first);
  Click(s);
  ASSERT_TRUE(drawer->Update(s));
  Click(s);
  ASSERT_TRUE(drawer->Update(s));
  Tick(s);
  ASSERT_TRUE(drawer->Update(s));
  ASSERT_EQ(storytest::CurrentLine(s), "two");  // the second fx line has run
  EXPECT_EQ(drawer->ScriptSounds().size(), 1u);
  EXPECT_EQ(drawer->ScriptSounds().at("ui_change").Source(), first);
}

TEST_F(StoryDrawerTest, SqueezeSoundStopsOnReleaseAndMissingSoundIsReported) {
  Basic s;
  Run(s, "m,x\nsqueeze,suicide\ngoto,endroll,p\n", 2);
  Click(s);
  ASSERT_TRUE(drawer->Update(s));
  Click(s);
  ASSERT_TRUE(drawer->Update(s));
  ASSERT_EQ(s.SqueezeStep, "squeeze");
  Tick(s, storytest::MouseAt(10, 10, true));
  ASSERT_TRUE(drawer->Update(s));
  EXPECT_TRUE(drawer->IsSqueezeSoundPlaying());
  Tick(s, storytest::MouseAt(10, 10, false));
  ASSERT_TRUE(drawer->Update(s));
  EXPECT_FALSE(drawer->IsSqueezeSoundPlaying());
  // The vignette and tint only while held: a frame draws either way.
  Shot();

  // A route whose sound is not in the tree stops the drawer, naming the
  // file (the loader only lets the two routes through, so the state's route
  // is changed under it).
  Basic m;
  Run(m, "m,x\nsqueeze,suicide\ngoto,endroll,p\n", 2);
  Click(m);
  ASSERT_EQ(m.SqueezeStep, "squeeze");
  m.SqueezeRoute = "nosound";
  auto r = drawer->Update(m);
  ASSERT_FALSE(r) << "a missing squeeze sound went unreported";
  EXPECT_NE(r.error().Message().find("failed to load endsqueeze sound"), std::string::npos) << r.error().Message();
  EXPECT_NE(r.error().Message().find("fx/endsqueeze_nosound.ogg"), std::string::npos) << r.error().Message();
}

}  // namespace
