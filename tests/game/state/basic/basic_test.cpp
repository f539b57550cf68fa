/*
 * Drives the story scene through short inline scripts and checks its state tick by tick: typing,
 * clicks, skip, backlog, waits, fades, slides and the interactive endings. A test loads a script
 * into a fresh Basic, feeds it one raw input per Tick and then reads the scene's public fields.
 * The first tick after loading runs the script up to the first command that takes time, so tests
 * tick before they click. Click spends two ticks, a press and a release, and both count towards
 * whatever is running. Most expected numbers are exact tick counts, so entering a state one tick
 * earlier or later breaks them.
 */
#include "game/state/basic/basic.hpp"

#include <gtest/gtest.h>

#include "game/savedata/global/global.hpp"
#include "story_fixture.hpp"

namespace {

using game::state::basic::Basic;
using storytest::CurrentLine;
using storytest::StoryTest;

// Thirty letters with no space among them, because a space costs no tick and would spoil the
// counts below.
const std::string kThirty = "abcdefghijklmnopqrstuvwxyzABCD";

// Ticks until the current line is complete, counted from its first tick.
int TicksToComplete(Basic& s, const std::function<void(Basic&)>& tick) {
  // The bound stops a line that never completes from hanging the test; the longest case here needs
  // 61 ticks.
  for (int i = 1; i <= 200; ++i) {
    tick(s);
    if (s.ShouldMessageFullyShown) return i;
  }
  // No expected count is negative, so a line that never completes fails the comparison in the
  // caller.
  return -1;
}

// The first tick starts the line with nothing shown. Thirty letters at one tick each then give 1 +
// 30 = 31, and at two ticks each in the open layout 1 + 60 = 61.
TEST_F(StoryTest, TypingOneLetterPerTickAndTwoInTheOpenLayout) {
  struct Case {
    std::string prefix;
    int ticks;
  };
  for (const Case& c : {Case{"", 31}, Case{"open\n", 61}}) {
    Basic s;
    LoadScript(s, c.prefix + "m," + kThirty + "\nm,next\ngoto,day,1\n");
    int n = TicksToComplete(s, [&](Basic& b) { Tick(b); });
    EXPECT_EQ(n, c.ticks) << c.prefix;
    EXPECT_EQ(s.ShownMsg, kThirty);
  }
}

// The space arrives together with the letter after it: "ab" becomes "ab c" in one tick, so five
// characters need 1 + 4 ticks.
TEST_F(StoryTest, SpacesComeFreeWhileTyping) {
  Basic s;
  LoadScript(s, "m,ab cd\nm,next\n");
  std::vector<std::string> shown;
  for (int i = 0; i < 5; ++i) {
    Tick(s);
    shown.push_back(s.ShownMsg);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"", "a", "ab", "ab c", "ab cd"}));
  EXPECT_TRUE(s.ShouldMessageFullyShown);
}

// Two ticks show at most one letter of thirty, so the first click finds the line still being typed
// and only completes it. The new line must start incomplete, or a third click would skip it
// unread.
TEST_F(StoryTest, FirstClickCompletesTheLineAndTheSecondAdvances) {
  Basic s;
  LoadScript(s, "m," + kThirty + "\nm,second line\nm,third\n");
  Tick(s);
  Tick(s);
  Click(s);
  EXPECT_TRUE(s.ShouldMessageFullyShown);
  EXPECT_EQ(CurrentLine(s), kThirty);
  EXPECT_EQ(s.ShownMsg, kThirty);
  Click(s);
  EXPECT_EQ(CurrentLine(s), "second line");
  EXPECT_FALSE(s.ShouldMessageFullyShown);
}

TEST_F(StoryTest, CenterLinesAreCompleteAtOnceAndWaitsIgnoreClicks) {
  Basic s;
  LoadScript(s, "center,Title\nwait,1\nm,after\n");
  Tick(s);
  EXPECT_TRUE(s.ShouldMessageFullyShown);
  Click(s);  // leaves the card; the wait starts on the release tick
  ASSERT_TRUE(std::holds_alternative<game::script::BasicWait>(s.Scripter.Current()));
  for (int i = 0; i < 10; ++i) Click(s);
  ASSERT_TRUE(std::holds_alternative<game::script::BasicWait>(s.Scripter.Current()));
  // The wait began on the second tick of the first click: 30 ticks in all.
  for (int i = 0; i < 8; ++i) Tick(s);
  // The wait has had 1 tick from the release, 20 from the ten clicks and 8 idle ones, 29 in all,
  // so it is still current. The next tick is its thirtieth and moves on.
  EXPECT_TRUE(std::holds_alternative<game::script::BasicWait>(s.Scripter.Current()));
  Tick(s);
  EXPECT_EQ(CurrentLine(s), "after");
}

// With the key held, one tick completes the line and the next leaves it, so every line is shown
// whole for a tick before it goes.
TEST_F(StoryTest, SkipHeldTakesTwoTicksPerLine) {
  Basic s;
  LoadScript(s, "m,one\nm,two\nm,three\nm,four\n");
  Tick(s);
  const auto skip = storytest::KeyHeld(engine::Key::S);
  Tick(s, skip);
  EXPECT_EQ(CurrentLine(s), "one");
  EXPECT_TRUE(s.ShouldMessageFullyShown);
  Tick(s, skip);
  EXPECT_EQ(CurrentLine(s), "two");
  Tick(s, skip);
  Tick(s, skip);
  EXPECT_EQ(CurrentLine(s), "three");
}

// The click on the icon must be used up by the switch; if it also counted as a click on the story,
// the line would be completed or left.
TEST_F(StoryTest, SkipIconSwitchesSkipModeWithoutAdvancing) {
  Basic s;
  LoadScript(s, "m,one\nm,two\nm,three\nm,four\nm,five\n");
  Tick(s);
  // The skip box is 921,470 - 942,491 day units: 1842,940 - 1884,982 here.
  Click(s, 1860, 960);
  EXPECT_TRUE(s.IsSkipping);
  EXPECT_EQ(CurrentLine(s), "one");
  // Skip mode then advances every tick.
  Tick(s, storytest::MouseAt(1860, 960));
  Tick(s, storytest::MouseAt(1860, 960));
  EXPECT_EQ(CurrentLine(s), "two");
  Click(s, 1860, 960);
  EXPECT_FALSE(s.IsSkipping);
}

// Skip alone would only complete the line on this tick. The release arriving on the same tick also
// leaves it, so one tick does both steps, and the next line must still start untyped.
TEST_F(StoryTest, AReleaseWhileSkipIsHeldCompletesAndLeavesTheLine) {
  Basic s;
  LoadScript(s, "m,one\nm,two\nm,three\n");
  Tick(s);
  Tick(s, storytest::MouseAt(10, 10, true));
  auto release = storytest::MouseAt(10, 10, false);
  release.keys[static_cast<int>(engine::Key::S)] = true;
  Tick(s, release);
  EXPECT_EQ(CurrentLine(s), "two");
  EXPECT_FALSE(s.ShouldMessageFullyShown);
}

// A wait of 1 lasts 30 ticks whatever the input: it is still current after 29 and gone after the
// thirtieth.
TEST_F(StoryTest, NeitherClicksNorSkipShortenAWait) {
  struct Case {
    std::string name;
    std::function<engine::RawInput(int)> input;
  };
  const std::vector<Case> cases = {
      {"idle", [](int) { return storytest::Idle(); }},
      {"skip held", [](int) { return storytest::KeyHeld(engine::Key::S); }},
      {"clicks", [](int i) { return storytest::MouseAt(10, 10, i % 2 == 0); }},
  };
  for (const auto& c : cases) {
    Basic s;
    LoadScript(s, "wait,1\nm,after\n");
    for (int i = 1; i < 30; ++i) {
      Tick(s, c.input(i));
      ASSERT_TRUE(std::holds_alternative<game::script::BasicWait>(s.Scripter.Current())) << c.name << " " << i;
    }
    Tick(s, c.input(30));
    EXPECT_EQ(CurrentLine(s), "after") << c.name;
  }
}

// A wait adds no backlog entry, so the height is 0 and there is nowhere to scroll. Wheel up then
// leaves the position at 0, and wheel down at 0 closes the backlog.
TEST_F(StoryTest, AnEmptyBacklogCannotScrollBack) {
  Basic s;
  LoadScript(s, "wait,5\nm,x\n");
  Tick(s);
  Tick(s, storytest::Wheel(1));
  ASSERT_TRUE(s.IsBacklogVisible);
  EXPECT_EQ(s.BacklogHeight(), 0);
  Tick(s, storytest::Wheel(1));
  EXPECT_TRUE(s.IsBacklogVisible);
  EXPECT_EQ(s.BacklogScrollPosition.v, 0);
  Tick(s, storytest::Wheel(-1));
  EXPECT_FALSE(s.IsBacklogVisible);
}

TEST_F(StoryTest, BacklogOpensScrollsAndCloses) {
  Basic s;
  LoadScript(s, "m,one\nm,two\nm,three\n");
  Tick(s);
  // Each line takes two clicks, one to complete it and one to leave it, so four clicks go from
  // "one" to "three". The current line counts as an entry too.
  Click(s);
  Click(s);
  Click(s);
  Click(s);
  ASSERT_EQ(CurrentLine(s), "three");
  // Three one-row entries: 3 x (50 + 60) = 330 pixels; the largest scroll
  // is 330 - 60 = 270 pixels, 135 day units.
  EXPECT_EQ(s.BacklogHeight(), 330);
  // The notch that opens the backlog does not scroll it; each later one moves 80 day units. The
  // second would reach 160 and is held at 135.
  Tick(s, storytest::Wheel(1));
  ASSERT_TRUE(s.IsBacklogVisible);
  EXPECT_EQ(s.BacklogScrollPosition.v, 0);
  Tick(s, storytest::Wheel(1));
  EXPECT_EQ(s.BacklogScrollPosition.v, 80);
  Tick(s, storytest::Wheel(1));
  EXPECT_EQ(s.BacklogScrollPosition.v, 135);
  // Nothing runs while it is open.
  const std::string before = s.ShownMsg;
  // A click inside the panel neither closes the backlog nor reaches the line beneath.
  Click(s, 960, 500);
  EXPECT_EQ(CurrentLine(s), "three");
  EXPECT_EQ(s.ShownMsg, before);
  Tick(s, storytest::Wheel(-1));
  EXPECT_TRUE(s.IsBacklogVisible);
  EXPECT_EQ(s.BacklogScrollPosition.v, 55);
  // A step down from 55 would pass 0, so it closes the backlog instead of stopping at the newest
  // line.
  Tick(s, storytest::Wheel(-1));
  EXPECT_FALSE(s.IsBacklogVisible);

  // The footer button opens it; a click outside the panel closes it.
  Click(s, 1860, 1020);
  EXPECT_TRUE(s.IsBacklogVisible);
  Click(s, 100, 500);
  EXPECT_FALSE(s.IsBacklogVisible);
  // The close icon (797,500 - 818,521 day units) closes it too.
  Tick(s, storytest::Wheel(1));
  ASSERT_TRUE(s.IsBacklogVisible);
  Click(s, 1600, 1010);
  EXPECT_FALSE(s.IsBacklogVisible);
}

// A half tilt does nothing, and a full tilt scrolls 80 units, the same as one wheel notch. The
// signs are opposite: stick up is -1, wheel up is 1.
TEST_F(StoryTest, BacklogFollowsTheGamepadStickOnlyAtFullTilt) {
  Basic s;
  LoadScript(s, "m,one\nm,two\nm,three\n");
  Tick(s);
  for (int i = 0; i < 4; ++i) Click(s);
  Tick(s, storytest::Wheel(1));
  ASSERT_TRUE(s.IsBacklogVisible);
  Tick(s, storytest::Pad(0, -0.5, false));
  Tick(s, storytest::Pad(0, -0.5, false));
  EXPECT_EQ(s.BacklogScrollPosition.v, 0);
  Tick(s, storytest::Pad(0, -1, false));
  EXPECT_EQ(s.BacklogScrollPosition.v, 80);
  Tick(s, storytest::Pad(0, 1, false));
  Tick(s, storytest::Pad(0, 1, false));
  EXPECT_FALSE(s.IsBacklogVisible);
}

TEST_F(StoryTest, ChapterScriptsHaveNoFooterSkipOrBacklog) {
  Basic s;
  LoadScript(s, "center,Chapter\nm,one\nm,two\n", "chapter9");
  EXPECT_TRUE(s.IsFooterIconsDisabled);
  Tick(s);
  Tick(s, storytest::Wheel(1));
  EXPECT_FALSE(s.IsBacklogVisible);
  // A centre line is complete at once, so two ticks of working skip would certainly have left it.
  Tick(s, storytest::KeyHeld(engine::Key::S));
  Tick(s, storytest::KeyHeld(engine::Key::S));
  EXPECT_EQ(CurrentLine(s), "Chapter");
  // This is the spot of the skip icon. With the footer off it is an ordinary click, which moves
  // the story on instead of switching skip mode.
  Click(s, 1860, 960);
  EXPECT_FALSE(s.IsSkipping);
  EXPECT_EQ(CurrentLine(s), "one");
}

// While letters appear, the "shut" action is swapped for its "vocal" form, and it is put back once
// the line is complete. Actions of other kinds, such as "blink", stay as they are.
TEST_F(StoryTest, TalkingActionsFollowTheTyping) {
  Basic s;
  LoadScript(s, "action,zad-shut|blink\nm,abc\nm,def\n");
  Tick(s);
  EXPECT_EQ(s.Actions, (std::vector<std::string>{"default", "zad-vocal", "blink"}));
  for (int i = 0; i < 4; ++i) Tick(s);
  ASSERT_TRUE(s.ShouldMessageFullyShown);
  EXPECT_EQ(s.Actions, (std::vector<std::string>{"default", "zad-shut", "blink"}));
}

TEST_F(StoryTest, ObjectsKnowAndChapterAreWrittenBack) {
  Basic s;
  game::savedata::Survivor yui, vuze;
  // Both survivors are listed in the record but only yui is marked present, so "survived" has to
  // look at presence: a mere listing would take the wrong branch for vuze.
  yui.ID = "yui";
  yui.IsPresent = true;
  vuze.ID = "vuze";
  record.Survivors = std::vector<game::savedata::Survivor>{yui, vuze};
  LoadScript(s,
             "object,add,horagai,p\nknow,zad\nchapter,2\n"
             "if,a,has_object,horagai,p\nm,has\nend,a\n"
             "if,b,survived,vuze\nm,vuze\nelse,b\nm,no vuze\nend,b\n"
             "if,c,survived,yui\nm,yui\nend,c\n"
             "goto,day,4\n");
  Tick(s);
  EXPECT_EQ((record.ObjectMap[{"horagai", "p"}]), 1);  // the live record itself
  EXPECT_EQ(CurrentLine(s), "has");
  Click(s);
  Click(s);
  EXPECT_EQ(CurrentLine(s), "no vuze");
  Click(s);
  Click(s);
  EXPECT_EQ(CurrentLine(s), "yui");
  game::savedata::Data out;
  s.Save(out);
  EXPECT_EQ(out.KnownCharacters, (std::vector<std::string>{"zad", "zad"}));
  EXPECT_EQ(out.Chapter, "2");
  EXPECT_EQ((out.ObjectMap[{"horagai", "p"}]), 1);
  // The quick save adds the backlog and a snapshot. The snapshot has the known characters but no
  // survivors, although the record lists two.
  s.QuickSave(out);
  EXPECT_FALSE(out.Backlog.empty());
  EXPECT_EQ(out.Snapshot.KnownCharacters, (std::vector<std::string>{"zad", "zad"}));
  EXPECT_TRUE(out.Snapshot.Survivors.empty());
}

TEST_F(StoryTest, GotoFadesOutForThirtyTicks) {
  Basic s;
  LoadScript(s, "m,bye\ngoto,day,1\n");
  Tick(s);
  Click(s);
  Click(s);  // the goto runs on this tick
  EXPECT_EQ(s.FadeTick.GetState(), "out");
  // The destination stays unset for 29 ticks of the fade and appears on the thirtieth, so the
  // scene cannot change before the fade is over.
  for (int i = 1; i < 30; ++i) {
    Tick(s);
    ASSERT_FALSE(s.Destination()) << i;
  }
  Tick(s);
  ASSERT_TRUE(s.Destination());
  EXPECT_EQ(s.Destination()->SceneName, "day");
  EXPECT_EQ(s.Destination()->ID, "1");
  EXPECT_TRUE(s.IsScriptEnded());
}

// An open backlog stops everything beneath it, so if it opened during the fade-out the destination
// would not arrive on time.
TEST_F(StoryTest, NoBacklogOnceTheDestinationIsSet) {
  engine::RawInput pad_top = storytest::Pad(0, 0);
  pad_top.gamepads[0].buttons[3] = true;  // the pad's top button, held then released
  struct Case {
    const char* name;
    std::vector<engine::RawInput> open;
  } cases[] = {{"wheel up", {storytest::Wheel(1)}}, {"pad top button", {pad_top, storytest::Pad(0, 0)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Basic s;
    LoadScript(s, "m,bye\ngoto,day,1\n");
    Tick(s);
    Click(s);
    Click(s);  // the goto runs: the fade-out starts
    ASSERT_EQ(s.FadeTick.GetState(), "out");
    // Counts the attempts to open the backlog as part of the fade. The wheel case runs 1 + 28 + 1
    // ticks and the pad case 2 + 27 + 1, so both end on the thirtieth.
    int ticks = 1;
    for (const auto& in : c.open) Tick(s, in), ++ticks;
    EXPECT_FALSE(s.IsBacklogVisible);
    for (; ticks < 30; ++ticks) Tick(s);
    Tick(s);
    ASSERT_TRUE(s.Destination());  // the scene change went ahead
  }
}

TEST_F(StoryTest, AFailingMusicRequestIsLoggedOnceUntilItChanges) {
  auto count = [](const std::string& log, const std::string& part) {
    int n = 0;
    for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
    return n;
  };
  Basic s;
  LoadScript(s, "play,day,nosuchtrack\nm,one\nplay,day,nosuchother\nm,two\n");
  // Capturing starts after the load, so only what the ticks print is counted. A failing request
  // stays in force for many ticks and must still leave a single message.
  testing::internal::CaptureStdout();
  for (int i = 0; i < 10; ++i) Tick(s);
  Click(s);
  Click(s);  // the second request
  ASSERT_EQ(CurrentLine(s), "two");
  for (int i = 0; i < 10; ++i) Tick(s);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(log, "failed to update music: "), 2) << log;
  EXPECT_EQ(count(log, "nosuchtrack"), 1) << log;
  EXPECT_EQ(count(log, "nosuchother"), 1) << log;
}

TEST_F(StoryTest, IntroCardLeavesOnTheSixthTickAfterTheRelease) {
  Basic s;
  LoadScript(s, "intro,April 7\nm,after\n");
  Tick(s);
  Tick(s);
  EXPECT_TRUE(s.IsIntro);
  Click(s);  // released on the second tick
  // The check comes before the tick, so the card is still up five ticks after the release and gone
  // after the sixth.
  for (int i = 1; i <= 6; ++i) {
    EXPECT_TRUE(s.IsIntro) << i;
    Tick(s);
  }
  EXPECT_FALSE(s.IsIntro);
  EXPECT_EQ(CurrentLine(s), "after");
}

// The cruising speed shows in the numbers: "top" is 120 longer than "bottom" and brakes 80 ticks
// later, which is 1.5 per tick. The speeds add up to less than the length, for "left" 1060 -
// 1058.25 = 1.75 short.
TEST_F(StoryTest, SlidesAccelerateCruiseAndBrake) {
  struct Case {
    std::string dir;
    double length;
    int brakingTick, zeroTick;
    double total;
  };
  for (const Case& c : {Case{"left", 1060, 1413, 1417, 1058.25}, Case{"bottom", 420, 279, 285, 415.5},
                        Case{"top", 540, 359, 365, 535.5}}) {
    Basic s;
    LoadScript(s, "slide," + c.dir + "," + std::to_string(int(c.length)) + "\nm,x\n");
    double total = 0;
    int braking = 0, zero = 0;
    double lastSpeed = 0;
    for (int i = 1; i <= 1500 && zero == 0; ++i) {
      Tick(s);
      total += s.SlideSpeed.v;
      // The first drop in speed marks the start of braking; the speed never falls before that.
      if (braking == 0 && s.SlideSpeed.v < lastSpeed) braking = i;
      lastSpeed = s.SlideSpeed.v;
      if (s.SlideLength.v == 0) zero = i;
    }
    EXPECT_EQ(braking, c.brakingTick) << c.dir;
    EXPECT_EQ(zero, c.zeroTick) << c.dir;
    EXPECT_DOUBLE_EQ(total, c.total) << c.dir;
  }
}

TEST_F(StoryTest, ASlideShorterThanItsBrakingDistanceNeverMoves) {
  Basic s;
  LoadScript(s, "slide,left,1\nm,x\n");
  std::vector<double> lengths, speeds;
  for (int i = 0; i < 5; ++i) {
    Tick(s);
    lengths.push_back(s.SlideLength.v);
    speeds.push_back(s.SlideSpeed.v);
  }
  // The length still runs down by 0.25 per tick, so the slide ends although nothing moves.
  // Quarters are exact in binary, which lets the doubles be compared for equality.
  EXPECT_EQ(lengths, (std::vector<double>{0.75, 0.5, 0.25, 0, 0}));
  EXPECT_EQ(speeds, (std::vector<double>{0, 0, 0, 0, 0}));
}

TEST_F(StoryTest, FingerEndingByMouse) {
  Basic s;
  LoadScript(s, "finger\ngoto,endroll,g\n");
  Tick(s);
  EXPECT_TRUE(s.IsAllCursorHidden());
  EXPECT_FALSE(s.IsSkipping);
  // Too early: the press does not count and plays nothing.
  Click(s, 912, 468);
  EXPECT_EQ(s.Finger.PushTick.GetState(), "");
  EXPECT_NE(s.FXTick.GetState(), "g_end_tap");
  // A miss shows the pushed finger for 30 ticks.
  while (s.Finger.PushTick.Elapsed() < 30) Tick(s, storytest::MouseAt(100, 100));
  Click(s, 100, 100);
  EXPECT_EQ(s.Finger.PushTick.GetState(), "push");
  EXPECT_EQ(s.FXTick.GetState(), "g_end_tap");
  for (int i = 0; i < 30; ++i) Tick(s, storytest::MouseAt(100, 100));
  EXPECT_EQ(s.Finger.PushTick.GetState(), "");
  // On the target box's corner: a hit, snapped to its centre.
  while (s.Finger.PushTick.Elapsed() < 30) Tick(s, storytest::MouseAt(828, 372));
  // The corner lies 84 left of and 96 above the centre (912, 468), and the edge itself counts as
  // inside.
  Click(s, 828, 372);
  EXPECT_EQ(s.Finger.PushTick.GetState(), "outro");
  EXPECT_EQ(s.Finger.Cx, 912);
  EXPECT_EQ(s.Finger.Cy, 468);
  // The outro holds the script for 180 ticks. Only then does the goto run, with its own 30 ticks
  // of fade before the destination is set.
  for (int i = 1; i < 180; ++i) Tick(s);
  EXPECT_FALSE(s.IsScriptEnded());
  Tick(s);
  EXPECT_TRUE(s.IsScriptEnded());
  for (int i = 0; i < 30; ++i) Tick(s);
  ASSERT_TRUE(s.Destination());
  EXPECT_EQ(s.Destination()->SceneName, "endroll");
}

TEST_F(StoryTest, FingerEndingByGamepad) {
  Basic s;
  LoadScript(s, "finger\ngoto,endroll,g\n");
  // From (960, 810), full tilt right: 36 pixels per tick, held at the
  // screen's edge.
  Tick(s, storytest::Pad(1, 0));
  EXPECT_EQ(s.Finger.Cx, 996);
  EXPECT_EQ(s.Finger.Cy, 810);
  for (int i = 0; i < 40; ++i) Tick(s, storytest::Pad(1, 0));
  EXPECT_EQ(s.Finger.Cx, 1920);
  // Back left onto the target, then up into it.
  for (int i = 0; i < 26; ++i) Tick(s, storytest::Pad(-1, 0));
  EXPECT_EQ(s.Finger.Cx, 984);
  for (int i = 0; i < 7; ++i) Tick(s, storytest::Pad(0, -1));
  EXPECT_EQ(s.Finger.Cy, 558);
  Tick(s, storytest::Pad(0, 0, true));
  Tick(s, storytest::Pad(0, 0, false));
  EXPECT_EQ(s.Finger.PushTick.GetState(), "outro");
}

TEST_F(StoryTest, SqueezeNeedsAnUnbrokenHold) {
  struct Case {
    std::string route, phase;
    int phaseTicks;
  };
  for (const Case& c : {Case{"suicide", "blood", 62}, Case{"atonement", "atonement", 60}}) {
    Basic s;
    LoadScript(s, "m,before\nsqueeze," + c.route + "\ngoto,endroll,p\n");
    Tick(s);
    Click(s);
    Click(s);
    ASSERT_TRUE(s.IsAllCursorHidden());
    EXPECT_EQ(s.SqueezeRoute, c.route);
    const auto held = storytest::MouseAt(10, 10, true);
    // One tick short of the 495 needed. Letting go here sets the count back to 0, so the second
    // hold has to run its full length again.
    for (int i = 0; i < 494; ++i) Tick(s, held);
    EXPECT_EQ(s.SqueezeFrames, 494);
    Tick(s, storytest::MouseAt(10, 10, false));
    EXPECT_EQ(s.SqueezeFrames, 0);
    EXPECT_EQ(s.SqueezeStep, "squeeze");
    for (int i = 0; i < 494; ++i) Tick(s, held);
    EXPECT_EQ(s.SqueezeStep, "squeeze");
    Tick(s, held);
    EXPECT_EQ(s.SqueezeStep, c.phase);
    // The input is idle from here on: once the hold has succeeded, the phase and the 90 ticks of
    // fade-out run by themselves.
    for (int i = 1; i < c.phaseTicks; ++i) Tick(s);
    EXPECT_EQ(s.SqueezeStep, c.phase);
    Tick(s);
    EXPECT_EQ(s.SqueezeStep, "fadeout");
    for (int i = 1; i < 90; ++i) Tick(s);
    EXPECT_FALSE(s.IsScriptEnded());
    Tick(s);
    EXPECT_TRUE(s.IsScriptEnded());
    EXPECT_TRUE(s.IsAllCursorHidden());  // until the scene changes
  }
}

// Forty clicks are far more than either script can use. The scene must stay on its last command
// and report the end, without running past the list or adding backlog entries again.
TEST_F(StoryTest, ALastLineOrWaitIsNeverSteppedPast) {
  for (const std::string script : {"m,only\n", "m,first\nwait,1\n"}) {
    Basic s;
    LoadScript(s, script);
    for (int i = 0; i < 40; ++i) Click(s);
    EXPECT_TRUE(s.IsScriptEnded()) << script;
    EXPECT_TRUE(s.Scripter.Backlog.size() <= 2u) << script;
  }
}

// The route is stored on the tick that runs the command, without a Save, and with a "p_" prefix
// the script does not give.
TEST_F(StoryTest, ClearWritesTheRouteAtOnce) {
  ASSERT_TRUE(game::savedata::global::Load());
  Basic s;
  LoadScript(s, "clear,atonement\nm,done\n");
  Tick(s);
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "p_atonement");
  // This value is global and not part of the fixture's record, so it is reset for the tests that
  // run after this one.
  ASSERT_TRUE(game::savedata::global::SetLastClearedRoute(""));
}

}  // namespace
