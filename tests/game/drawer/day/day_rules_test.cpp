// What the day drawer plays and where it puts things, checked tick by tick
// against the rules a player sees and hears.
#include <gtest/gtest.h>

#include <cmath>

#include "game/fx/fx.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/windowstate/sound.hpp"
#include "day_drawer_fixture.hpp"

namespace {

using namespace daydrawtest;

class DayDrawerSounds : public DayDrawerTest {
 protected:
  void SetUp() override {
    DayDrawerTest::SetUp();
    for (const std::string name : {"survivor_voice", "oriha_voice", "squeeze", "swallow/swallow_1"}) {
      auto fx = game::util::LoadFXFromOGG("fx/" + name + ".ogg");
      ASSERT_TRUE(fx) << name;
      known.emplace_back(name, *fx);
    }
    game::windowstate::SetSoundListener([this](const game::util::FX& s) { heard.push_back(Name(s)); });
  }
  void TearDown() override {
    game::windowstate::SetSoundListener(nullptr);
    DayDrawerTest::TearDown();
  }
  std::string Name(const game::util::FX& s) const {
    if (&s == &game::fx::Hover) return "hover";
    if (&s == &game::fx::Select) return "select";
    if (&s == &game::fx::Cancel) return "cancel";
    if (&s == &game::fx::Submit) return "submit";
    for (const auto& [name, fx] : known) {
      if (s.Source() && fx.Source() && *s.Source() == *fx.Source()) return name;
    }
    return "other";
  }
  // The sounds of one step.
  std::vector<std::string> StepHearing(const engine::RawInput& in = Idle()) {
    heard.clear();
    Step(in);
    return heard;
  }

  std::vector<std::pair<std::string, game::util::FX>> known;
  std::vector<std::string> heard;
};

using Sounds = std::vector<std::string>;

TEST_F(DayDrawerSounds, VoiceBlipsFollowTheirSchedules) {
  const std::string longLine = "The rain keeps falling and nobody has come for us since the morning began";
  struct Case {
    std::string name;
    std::string lines;  // what stands between the first line and the long one
    std::string speaker;
    std::string sound;  // the blip heard, empty for none
    int first, period;  // on the drawer's counts first, first + period, ...
  };
  const std::vector<Case> cases = {
      {"survivor", "", "taki", "survivor_voice", 1, 3},
      {"narration", "", "m", "survivor_voice", 1, 3},
      {"phone call", "letter,phone,start\n", "taki", "survivor_voice", 4, 6},
      {"player on the phone", "letter,phone,start\n", "zad", "survivor_voice", 4, 6},
      {"karaoke", "letter,karaoke,start\n", "vuze", "", 0, 1},
      {"title character", "", "oriha", "oriha_voice", 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start("skit,1\nm,First.\n" + c.lines + c.speaker + "," + longLine + "\nm,Next.\n");
    PassIntro();
    Press({40, 40});
    ASSERT_FALSE(st->ShouldMessageFullyShown);
    int typing = 0;
    for (int i = 0; i < 36; ++i) {
      const auto sounds = StepHearing(MouseAt(40, 40));
      const auto count = dr->Ticks().Elapsed();
      const bool complete = st->ShouldMessageFullyShown;
      Sounds want;
      if (!complete) ++typing;
      if (!c.sound.empty() && !complete && count >= c.first && (count - c.first) % c.period == 0) want.push_back(c.sound);
      ASSERT_EQ(sounds, want) << "count " << count;
    }
    EXPECT_GT(typing, 12);
    // Complete lines are silent.
    Press({40, 40});
    Press({40, 40});
    Sounds after;
    for (int i = 0; i < 12; ++i) {
      const auto s = StepHearing(MouseAt(40, 40));
      if (st->ShouldMessageFullyShown) after.insert(after.end(), s.begin(), s.end());
    }
    EXPECT_EQ(after, Sounds{});
  }
}

TEST_F(DayDrawerSounds, ScriptSoundsPlayOnce25TicksAfterTheCommand) {
  struct Case {
    std::string effect, sound;
  };
  for (const auto& c : std::vector<Case>{{"swallow", "swallow/swallow_1"}, {"squeeze", "squeeze"},
                                         {"squeeze_dorud", "squeeze"}}) {
    SCOPED_TRACE(c.effect);
    Start("skit,1\nm,First.\nfx," + c.effect + "\nm,Second.\n");
    PassIntro();
    Step(MouseAt(40, 40, true));
    heard.clear();
    Step(MouseAt(40, 40, false));
    ASSERT_EQ(st->FXTick.GetState(), c.effect);
    std::vector<std::int64_t> at;
    for (int i = 0; i < 40; ++i) {
      for (const auto& s : StepHearing(MouseAt(40, 40))) {
        if (s == c.sound) at.push_back(st->FXTick.Elapsed());
      }
    }
    EXPECT_EQ(at, std::vector<std::int64_t>{25});
  }
}

TEST_F(DayDrawerSounds, HoverSoundOnEachNewlyHoveredThing) {
  Start("skit,2\npick\nzad,Give something\nlabel,2,taki,milk\ntaki,Thanks\nlabel,2,other,other\nm,No\n");
  PassIntro();
  const auto milk = ItemCentre("milk");
  const auto tissue = ItemCentre("tissue");
  const auto skip = Centre(game::layout::day::FooterIcons()[0]);
  struct Move {
    std::string name;
    std::pair<double, double> to;
    Sounds want;
  };
  const std::vector<Move> moves = {
      {"onto the milk", milk, {"hover"}},
      {"staying", milk, {}},
      {"onto the tissue", tissue, {"hover"}},
      {"off it", {40, 40}, {}},
      {"onto the skip icon", skip, {"hover"}},
      {"staying there", skip, {}},
      {"back onto the milk", milk, {"hover"}},
  };
  for (const auto& m : moves) {
    EXPECT_EQ(StepHearing(MouseAt(m.to.first, m.to.second)), m.want) << m.name;
  }
  // With the backlog open nothing is hovered aloud.
  Step(MouseAt(40, 40));
  auto wheel = MouseAt(40, 40);
  wheel.wheel_y = 1;
  Step(wheel);
  ASSERT_TRUE(st->IsBacklogVisible);
  EXPECT_EQ(StepHearing(MouseAt(milk.first, milk.second)), Sounds{});
  EXPECT_EQ(StepHearing(MouseAt(skip.first, skip.second)), Sounds{});
}

TEST_F(DayDrawerSounds, NoHoverSoundBehindTheExitQuestion) {
  Start("skit,1\nm,First.\nm,Second.\n");
  PassIntro();
  const auto quit = Centre(game::layout::day::HeaderNavs().at("quit"));
  const auto save = Centre(game::layout::day::HeaderNavs().at("save"));
  const auto load = Centre(game::layout::day::HeaderNavs().at("load"));
  EXPECT_EQ(StepHearing(MouseAt(quit.first, quit.second)), Sounds{"hover"});
  Press(quit);
  ASSERT_TRUE(st->ExitConfirm);
  EXPECT_EQ(StepHearing(MouseAt(save.first, save.second)), Sounds{});
  EXPECT_EQ(StepHearing(MouseAt(load.first, load.second)), Sounds{});
}

// ---------------------------------------------------------------- places

TEST_F(DayDrawerTest, ResultWindowAndCutInSitWhereTheyBelong) {
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("moko", 35), Survivor("taki", 10)};
  Start("skit,1\ncutin,vuze_karaoke-vocal\npick\nzad,Give something.\nlabel,1,moko,milk\nmoko,Thanks.\n"
        "label,1,other,other\nm,Taken.\n");
  PassIntro();
  const int s = W() / 960;
  // The cut-in's square, centred between the header and the footer.
  ASSERT_TRUE(dr->HasCutIn());
  auto px = Shot();
  // The line has long been complete: the mouth is shut.
  EXPECT_TRUE(PictureAt(px, "images/cutins/vuze_karaoke-shut", (W() - 260 * s) / 2, (56 + 370 - 260) * s / 2, s));

  DragOnto("milk", "moko");
  ASSERT_EQ(st->PickStatus(), 3);
  px = Shot();
  EXPECT_TRUE(PictureAt(px, "images/ui/confirm.png", 200 * s, 130 * s, s));
  Press(Centre(game::layout::day::ConfirmOptions().at("yes")));
  ASSERT_EQ(st->PickStatus(), 4);
  px = Shot();
  EXPECT_TRUE(PictureAt(px, "images/ui/result.png", 200 * s, 178 * s, s));
}

// The give confirmation's option labels: white for the option chosen, grey
// for the other, both grey while the mouse points at neither.
TEST_F(DayDrawerTest, ConfirmationLabelColours) {
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("moko", 35), Survivor("taki", 10)};
  Start("skit,1\npick\nzad,Give something.\nlabel,1,moko,milk\nmoko,Thanks.\nlabel,1,other,other\nm,Taken.\n");
  PassIntro();
  DragOnto("milk", "moko");
  ASSERT_EQ(st->PickStatus(), 3);
  const engine::Color white{255, 255, 255, 255}, grey{128, 128, 128, 255};
  // Pixels of a colour inside an option's box.
  auto count = [&](const engine::Pixmap& px, const std::string& option, engine::Color c) {
    const auto box = game::layout::day::ConfirmOptions().at(option);
    int n = 0;
    for (int y = int(box.Top.ToInt()); y < int(box.Bottom.ToInt()); ++y) {
      for (int x = int(box.Left.ToInt()); x < int(box.Right.ToInt()); ++x) n += px.At(x, y) == c;
    }
    return n;
  };
  struct Case {
    std::string name;
    std::pair<double, double> cursor;
    std::string white;  // the option drawn white, empty for none
  };
  for (const auto& c : std::vector<Case>{{"nowhere", {40, 40}, ""},
                                         {"on yes", Centre(game::layout::day::ConfirmOptions().at("yes")), "yes"},
                                         {"on no", Centre(game::layout::day::ConfirmOptions().at("no")), "no"}}) {
    Step(MouseAt(c.cursor.first, c.cursor.second));
    const auto px = Shot();
    for (const std::string option : {"yes", "no"}) {
      const bool lit = option == c.white;
      EXPECT_EQ(count(px, option, white) > 0, lit) << c.name << " " << option;
      EXPECT_EQ(count(px, option, grey) > 0, !lit) << c.name << " " << option;
    }
  }
}

// A heavy quake shakes the room, items included, on its counts 1 to 7 by
// sin(count) x 40 day units and then stops.
TEST_F(DayDrawerTest, HeavyQuakeShakesSevenTicks) {
  record.Inventory = std::vector<game::savedata::Item>{{"cake", true}};
  Start("skit,1\nm,First.\nbg,room,quake,heavy\nm,Second.\n");
  PassIntro();
  const int s = W() / 960;
  const auto box = game::resource::GetItem("cake").Position;
  const int x = int(box.Left.ToInt()), y = int(box.Top.ToInt());
  ASSERT_TRUE(PictureAt(Shot(), "images/room/items/cake_normal.png", x, y, s));
  Press({40, 40});  // the quake's first count is on this update
  for (int count = 1; count <= 10; ++count) {
    const int dy = count < 8 ? int(std::lround(std::sin(double(count)) * 40 * s)) : 0;
    // Counted between the header and the footer, which stay in place.
    EXPECT_TRUE(PictureAt(Shot(), "images/room/items/cake_normal.png", x, y + dy, s, 0.9, 56 * s, 370 * s))
        << "count " << count;
    Step(MouseAt(40, 40));
  }
}

TEST_F(DayDrawerTest, LineCompleteMarkerOnlyOnACompleteLine) {
  Start("skit,1\nm,First.\nm,A second line that types for a good while before it is complete.\n");
  PassIntro();
  const int s = W() / 960;
  const int mainWidth = 56 * int(std::floor(12.0 * game::util::fontutil::Scale(1))) / 2;
  const int x = int(0.5 * (W() + mainWidth) + 65 * s), y = H() - 40 * s;
  EXPECT_TRUE(PictureAt(Shot(), "images/ui/indicator", x, y, s));
  Press({40, 40});
  ASSERT_FALSE(st->ShouldMessageFullyShown);
  EXPECT_FALSE(PictureAt(Shot(), "images/ui/indicator", x, y, s, 0.5));
  Steps(100, MouseAt(40, 40));
  ASSERT_TRUE(st->ShouldMessageFullyShown);
  EXPECT_TRUE(PictureAt(Shot(), "images/ui/indicator", x, y, s));
}

// The backlog lists the lines newest at the bottom; the wheel's step up
// moves every entry down by 80 day units, bringing older ones into view.
TEST_F(DayDrawerTest, BacklogEntriesAndScrollDirection) {
  std::string script = "skit,1\n";
  for (int i = 0; i < 11; ++i) script += "m,Line " + std::to_string(i) + ".\n";
  // The newest line is the only one that takes two rows.
  script += "m,Line 11 is long enough to take two rows of the backlog when it is wrapped.\n";
  Start(script);
  PassIntro();
  for (int i = 0; i < 11; ++i) {
    Press({40, 40});
    Steps(20, MouseAt(40, 40));
  }
  ASSERT_EQ(CurrentLine(*st).rfind("Line 11 is long", 0), 0u);
  // Tops of the runs of rows holding white text, bottom-most first.
  auto entryTops = [&] {
    const auto px = Shot();
    std::vector<int> tops;
    bool inText = false;
    for (int y = H() - 1; y >= 0; --y) {
      bool white = false;
      for (int x = W() / 2 - 500; x < W() / 2 + 500 && !white; ++x) white = px.At(x, y) == engine::Color{255, 255, 255, 255};
      if (white && !inText) inText = true;
      if (!white && inText) {
        inText = false;
        tops.push_back(y + 1);
      }
    }
    return tops;
  };
  auto wheel = MouseAt(40, 40);
  wheel.wheel_y = 1;
  Step(wheel);
  ASSERT_TRUE(st->IsBacklogVisible);
  ASSERT_EQ(st->BacklogScrollPosition.v, 0);
  const int lineHeight = int(game::util::fontutil::LineHeight(1));
  const int step = 25 * W() / 960 + lineHeight;  // one line's entry
  const auto at0 = entryTops();
  ASSERT_GE(at0.size(), 3u);
  // The newest entry, of two rows, starts in its row at 405 day units; the
  // one-row entries above it are one gap and one row apart.
  ASSERT_GE(at0.size(), 4u);
  EXPECT_GE(at0[1], 405 * W() / 960);
  EXPECT_LT(at0[1], 405 * W() / 960 + lineHeight);
  EXPECT_EQ(at0[0] - at0[1], lineHeight);
  EXPECT_EQ(at0[1] - at0[2], step);
  EXPECT_EQ(at0[2] - at0[3], step);

  Step(wheel);
  ASSERT_EQ(st->BacklogScrollPosition.v, 80);
  const auto at80 = entryTops();
  ASSERT_GE(at80.size(), 3u);
  const int moved = 80 * W() / 960;
  // The newest entry went down and off the screen's bottom or lower in it.
  std::vector<int> shifted;
  for (int t : at0) {
    if (t + moved < H() - lineHeight) shifted.push_back(t + moved);
  }
  std::vector<int> seen;
  for (int t : at80) {
    if (t < H() - lineHeight) seen.push_back(t);
  }
  ASSERT_GE(shifted.size(), 2u);
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 2), std::vector<int>(shifted.begin(), shifted.begin() + 2));
}

// A slide takes 5 ticks: the character is back at her place on the fifth
// count and not before.
TEST_F(DayDrawerTest, SlideInTakesFiveTicks) {
  Start("skit,1\nshow,moko,normal\nm,First.\nslide,moko,in,left\nm,Second.\n");
  PassIntro();
  const int s = W() / 960;
  const int top = 56 * s, bottom = 390 * s;  // between the header and the footer
  ASSERT_TRUE(PictureAt(Shot(), "images/characters/moko/normal", 280 * s, 40 * s, s, 0.7, top, bottom));
  Press({40, 40});  // the slide's count is 0 on this update
  ASSERT_EQ(st->Slide.Target, "moko");
  for (int count = 1; count <= 6; ++count) {
    Step(MouseAt(40, 40));
    EXPECT_EQ(bool(PictureAt(Shot(), "images/characters/moko/normal", 280 * s, 40 * s, s, 0.7, top, bottom)), count >= 5)
        << count;
  }
}

// A survivor the player comes to know blinks in the header for 16 ticks.
TEST_F(DayDrawerTest, HeaderFaceBlinksSixteenTicksWhenKnown) {
  record.KnownCharacters = std::vector<std::string>{"zad"};
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("taki", 10)};
  Start("skit,1\nm,First.\nknow,taki\nm,Second.\n");
  PassIntro();
  const auto faces = game::util::ListFrames("images/faces/taki");
  ASSERT_TRUE(faces);
  ASSERT_GE(faces->size(), 3u);
  Press({40, 40});
  ASSERT_EQ(st->BlinkTickMap.at("taki").GetState(), "appear");
  // Her slot alone in the header: 120 wide, centred; the face 6 in.
  const int s = W() / 960;
  const int x = W() / 2 - 120 * s / 2 + 6 * s, y = 6 * s;
  // Whether the face shows one of its blink frames (the third on) or not.
  auto where = [&](const engine::Pixmap& px, bool blinking) {
    for (std::size_t i = 0; i < faces->size(); ++i) {
      if (PictureAt(px, (*faces)[i], x, y, s, 0.95)) return (i >= 2) == blinking;
    }
    return false;
  };
  int blinking = 0;
  for (int i = 0; i < 24; ++i) {
    Step(MouseAt(40, 40));
    const auto t = st->BlinkTickMap.at("taki").Elapsed();
    const auto px = Shot();
    if (t >= 1 && t <= 16) {
      EXPECT_TRUE(where(px, true)) << t;
      ++blinking;
    } else if (t >= 18) {
      EXPECT_TRUE(where(px, false)) << t;
    }
  }
  EXPECT_EQ(blinking, 16);
}

// The intro card shows its date from the card's fifth count until the click.
TEST_F(DayDrawerTest, IntroDateFromTheFifthCountUntilTheClick) {
  Start("skit,1\nm,First.\n");
  auto whiteNearTheMiddle = [&] {
    const auto px = Shot();
    int n = 0;
    for (int y = H() / 2 - 40; y < H() / 2 + 40; ++y) {
      for (int x = W() / 2 - 300; x < W() / 2 + 300; ++x) n += px.At(x, y) == engine::Color{255, 255, 255, 255};
    }
    return n > 0;
  };
  for (int count = 1; count <= 6; ++count) {
    Step(MouseAt(40, 40));
    ASSERT_EQ(st->IntroTick.Elapsed(), count);
    EXPECT_EQ(whiteNearTheMiddle(), count > 4) << count;
  }
  Step(MouseAt(40, 40, true));
  Step(MouseAt(40, 40, false));
  ASSERT_EQ(st->IntroTick.GetState(), "out");
  ASSERT_TRUE(st->IsIntro);
  EXPECT_FALSE(whiteNearTheMiddle());
}

// Where the line-complete marker sits, in screen pixels.
std::pair<int, int> MarkerPlace(int w, int h) {
  const int s = w / 960;
  const int mainWidth = 56 * int(std::floor(12.0 * game::util::fontutil::Scale(1))) / 2;
  return {int(0.5 * (w + mainWidth) + 65 * s), h - 40 * s};
}

// A complete line that does not wait for a click shows no marker: a choice,
// a karaoke passage that moves on with the song, an interrupt.
TEST_F(DayDrawerTest, NoLineCompleteMarkerWhileTheDayWaitsOnSomethingElse) {
  struct Case {
    std::string name;
    std::string after;  // what the click on the first line reaches
    int ticks;          // ticks to wait after it
  };
  const std::vector<Case> cases = {
      {"choosing whom to talk to", "select\nzad,Who?\nlabel,1,taki\ntaki,Hi.\n", 40},
      {"giving an item", "pick\nzad,Give?\nlabel,1,taki,milk\ntaki,Thanks.\nlabel,1,other,other\nm,No.\n", 40},
      {"karaoke", "letter,karaoke,start\nvuze,La la.\nvuze,La la la.\n", 30},
      {"an interrupt", "interrupt,lick\nm,After.\n", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start("skit,1\nm,First.\n" + c.after);
    PassIntro();
    const int s = W() / 960;
    const auto [x, y] = MarkerPlace(W(), H());
    ASSERT_TRUE(PictureAt(Shot(), "images/ui/indicator", x, y, s));
    Press({40, 40});
    Steps(c.ticks, MouseAt(40, 40));
    ASSERT_TRUE(st->ShouldMessageFullyShown);
    ASSERT_TRUE(st->IsSuspended());
    EXPECT_FALSE(PictureAt(Shot(), "images/ui/indicator", x, y, s, 0.5));
  }
}

// A talking character's flash lines show while the script's flash is on,
// and never without it.
TEST_F(DayDrawerTest, FlashLinesOnlyWhileTheScriptFlashes) {
  for (const bool flash : {true, false}) {
    SCOPED_TRACE(flash ? "flash" : "no flash");
    Start(std::string("skit,1\nshow,moko,normal\nm,First.\n") + (flash ? "flash\n" : "") +
          "moko,Hello there everyone in this room and hello again and again.\nm,Next.\n");
    PassIntro();
    Press({40, 40});
    ASSERT_FALSE(st->ShouldMessageFullyShown);
    const int s = W() / 960;
    const int top = 56 * s, bottom = 390 * s;
    int shown = 0;
    for (int i = 0; i < 30; ++i) {
      Step(MouseAt(40, 40));
      const auto px = Shot();
      for (const int dx : {0, -4, 4}) {
        shown += bool(PictureAt(px, "images/characters/moko/line.png", (280 + dx) * s, 40 * s, s, 0.9, top, bottom));
      }
    }
    EXPECT_EQ(shown > 0, flash) << shown;
  }
}

// The header's system labels: white under the pointer, grey otherwise.
TEST_F(DayDrawerTest, HeaderLabelsGreyUnlessHovered) {
  Start("skit,1\nm,First.\nm,Second.\n");
  PassIntro();
  const engine::Color white{255, 255, 255, 255}, grey{128, 128, 128, 255};
  const auto navs = game::layout::day::HeaderNavs();
  auto count = [&](const engine::Pixmap& px, const std::string& nav, engine::Color c) {
    const auto& box = navs.at(nav);
    int n = 0;
    for (int y = int(box.Top.ToInt()); y < int(box.Bottom.ToInt()); ++y) {
      for (int x = int(box.Left.ToInt()); x < int(box.Right.ToInt()); ++x) n += px.At(x, y) == c;
    }
    return n;
  };
  std::vector<std::pair<std::string, std::pair<double, double>>> cases = {{"", {40, 300}}};
  for (const auto& [nav, box] : navs) cases.push_back({nav, Centre(box)});
  for (const auto& [hovered, at] : cases) {
    SCOPED_TRACE("pointing at '" + hovered + "'");
    Step(MouseAt(at.first, at.second));
    const auto px = Shot();
    for (const auto& [nav, box] : navs) {
      const bool lit = nav == hovered;
      EXPECT_EQ(count(px, nav, white) > 0, lit) << nav;
      EXPECT_EQ(count(px, nav, grey) > 0, !lit) << nav;
    }
  }
}

// The confirmation's Appeal line shows the figure after the give in red
// when that figure is full (50 or more), whatever it was before.
TEST_F(DayDrawerTest, ConfirmationColoursTheNewAppealByItsLevel) {
  struct Case {
    std::string face;
    int appeal;  // before the milk's +20
    bool red;
  };
  for (const auto& c : std::vector<Case>{{"moko", 35, true}, {"moko", 10, false}}) {
    SCOPED_TRACE(c.face + " at " + std::to_string(c.appeal));
    record.Survivors = std::vector<game::savedata::Survivor>{Survivor(c.face, c.appeal), Survivor("taki", 10)};
    Start("skit,1\npick\nzad,Give something.\nlabel,1,moko,milk\nmoko,Thanks.\nlabel,1,other,other\nm,Taken.\n");
    PassIntro();
    DragOnto("milk", c.face);
    ASSERT_EQ(st->PickStatus(), 3);
    ASSERT_NE(dr->ConfirmSub().find(std::to_string(c.appeal + 20)), std::string::npos) << dr->ConfirmSub();
    const auto px = Shot();
    // The Appeal line, below the question's line, across the window.
    int red = 0;
    for (int y = S(198); y < S(226); ++y) {
      for (int x = S(200); x < S(760); ++x) red += px.At(x, y) == dd::Day::getAppealColor(100);
    }
    EXPECT_EQ(red > 0, c.red) << red;
  }
}

// The end of an interrupt puts a character slid away back in her place.
TEST_F(DayDrawerTest, AnInterruptsEndPutsASlidCharacterBack) {
  Start("skit,1\nshow,moko,normal\nm,First.\nslide,moko,out,left\ninterrupt,lick\nm,After.\n");
  PassIntro();
  const int s = W() / 960;
  const int top = 56 * s, bottom = 390 * s;
  ASSERT_TRUE(PictureAt(Shot(), "images/characters/moko/normal", 280 * s, 40 * s, s, 0.7, top, bottom));
  Press({40, 40});
  ASSERT_EQ(st->Slide.Target, "moko");
  Steps(10, MouseAt(40, 40));
  ASSERT_FALSE(PictureAt(Shot(), "images/characters/moko/normal", 280 * s, 40 * s, s, 0.7, top, bottom));
  Steps(150, MouseAt(40, 40));
  ASSERT_EQ(CurrentLine(*st), "After.");
  EXPECT_TRUE(PictureAt(Shot(), "images/characters/moko/normal", 280 * s, 40 * s, s, 0.7, top, bottom));
}

// A slide long past in a saved backlog does not play again when the day is
// loaded from it: the character stands in her place from the first frame on.
TEST_F(DayDrawerTest, ASlideOfTheSavedHistoryDoesNotPlayAgainOnLoad) {
  const int s = W() / 960;
  // In her place, give or take the shake of a blink (-10 to 5 day units).
  auto inPlace = [&] {
    const auto px = Shot();
    for (const int dx : {0, -10, 5}) {
      if (PictureAt(px, "images/characters/moko/normal", (280 + dx) * s, 40 * s, s, 0.7, 56 * s, 390 * s)) return true;
    }
    return false;
  };
  const auto fresh = record;
  for (const std::string way : {"out", "in"}) {
    SCOPED_TRACE(way);
    const std::string script =
        "skit,1\nshow,moko,normal\nm,A.\nslide,moko," + way + ",left\nm,B.\nm,C.\nm,D.\nm,E.\n";
    record = fresh;
    Start(script);
    PassIntro();
    ClickTo("D.");
    st->QuickSave(record);
    Begin(LoadDay(script));
    ASSERT_EQ(CurrentLine(*st), "D.");
    for (int i = 1; i <= 8; ++i) {
      Step(MouseAt(40, 40));
      EXPECT_TRUE(inPlace()) << "frame " << i;
    }
  }
}

// While the player chooses whom to talk to, a speech bubble stands over
// each survivor who has something to say, and over no one else (a picture
// drawn after it may cover a corner).
TEST_F(DayDrawerTest, ABubbleOnlyOverWhoCanTalk) {
  Start("skit,1\nm,First.\nselect\nzad,Whom?\nlabel,1,moko\nmoko,Hi.\njump,back\n");
  PassIntro();
  Press({40, 40});
  Steps(60, MouseAt(40, 40));
  ASSERT_EQ(st->Scripter.BranchState, 1);
  const int s = W() / 960;
  const auto px = Shot();
  for (const std::string face : {"moko", "taki", "zizo"}) {
    const auto box = game::resource::GetFace(face).Position;
    const auto bubble = PictureAt(px, "images/room/bubbles/normal.png", S(box.Left.v + 4), S(box.Top.v - 36), s, 0.8);
    EXPECT_EQ(bool(bubble), face == "moko") << face << ": " << bubble.message();
  }
}

// The footer's skip icon is lit under the pointer and while skipping; the
// label beside a hovered icon is grey.
TEST_F(DayDrawerTest, SkipIconLitWhileHoveredOrSkippingAndItsLabelGrey) {
  std::string script = "skit,1\n";
  for (int i = 0; i < 40; ++i) script += "m,Line " + std::to_string(i) + ".\n";
  Start(script);
  PassIntro();
  const int s = W() / 960;
  const auto skip = game::layout::day::FooterIcons()[0];
  const int x = int(skip.Left.ToInt()), y = int(skip.Top.ToInt());
  const engine::Color label{130, 130, 130, 255};
  // Pixels of the label's grey left of the icon, on its row.
  auto grey = [&](const engine::Pixmap& px) {
    int n = 0;
    for (int yy = y; yy < int(skip.Bottom.ToInt()); ++yy) {
      for (int xx = x - S(120); xx < x; ++xx) n += px.At(xx, yy) == label;
    }
    return n;
  };
  struct Case {
    std::string name;
    std::pair<double, double> pointer;
    bool click;  // clicks there first (the skip icon starts skipping)
    bool lit, labelled;
  };
  const std::vector<Case> cases = {
      {"pointer away", {40, 300}, false, false, false},
      {"on the icon", Centre(skip), false, true, true},
      {"skipping, pointer away", {40, 300}, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.click) {
      Press(Centre(skip));
      ASSERT_TRUE(st->IsSkipping);
    }
    Steps(2, MouseAt(c.pointer.first, c.pointer.second));
    const auto px = Shot();
    EXPECT_EQ(bool(PictureAt(px, "images/ui/day/skip_hover", x, y, s)), c.lit);
    EXPECT_EQ(bool(PictureAt(px, "images/ui/day/skip.png", x, y, s)), !c.lit);
    EXPECT_EQ(grey(px) > 0, c.labelled) << grey(px);
  }
}

}  // namespace
