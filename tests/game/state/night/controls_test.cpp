/*
 * Feeds scripted mouse, key and gamepad states to the night scene and checks what its intro, pause
 * screen, menu, exit question, icons and cursor make of them. A test loads a short script into a
 * fresh Night and steps it tick by tick, mostly as a press followed by a release, because most
 * actions come with the release. Much of it concerns who gets an input: an open menu or question
 * takes it ahead of the screen below, and a click must not act twice. Sounds are counted through a
 * listener that the fixture sets and removes.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "game/fx/fx.hpp"
#include "game/layout/day/day.hpp"
#include "game/windowstate/sound.hpp"
#include "night_fixture.hpp"

namespace {

using game::state::night::Night;
using nighttest::NightTest;
using storytest::MouseAt;
namespace sn = game::state::night;

// The list is the pad's whole button state, so a button left out is up: PadButtons({}) after
// PadButtons({kA}) is the release of kA. ax tilts the stick sideways, from -1 to 1 in these tests.
engine::RawInput PadButtons(std::initializer_list<int> held, double ax = 0) {
  engine::RawInput r = storytest::Pad(ax, 0);
  for (int b : held) r.gamepads[0].buttons[static_cast<std::size_t>(b)] = true;
  return r;
}
constexpr int kA = 0, kB = 1, kLeft = 14, kRight = 15;

// The first spoken line has to match the text that the fade test expects. Three lines before the
// goto keep the night talking while the controls are tried.
const std::string kLines =
    "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,A long first line to read.\ns,normal,second\n"
    "s,normal,third\ngoto,midnight,today\n";

class NightControls : public NightTest {
 protected:
  void SetUp() override {
    NightTest::SetUp();
    // Sounds are told apart by address, so a copy of Skip or Select would go uncounted.
    game::windowstate::SetSoundListener([this](const game::util::FX& fx) {
      if (&fx == &game::fx::Skip) ++skipSounds;
      if (&fx == &game::fx::Select) ++selectSounds;
    });
  }
  void TearDown() override {
    // The listener captures this fixture, so it is removed before the fixture is destroyed.
    game::windowstate::SetSoundListener(nullptr);
    NightTest::TearDown();
  }
  // A press held over from before the night's first tick.
  void PressBeforeFirstTick(double x, double y) {
    engine::SetScriptedInput(MouseAt(x, y, true));
    // With an empty update the engine takes in the press while no night sees it; the night's first
    // tick then brings the release.
    stepper.update = [] {};
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  // Day units to screen pixels at 1920x1080.
  static double px(double day) { return day * 2; }

  int skipSounds = 0;
  int selectSounds = 0;
};

TEST_F(NightControls, TheIntroStartsFromItsSecondTickInsideTheStartArea) {
  struct Case {
    std::string name;
    double x, y;
    bool holdFromBefore;  // released in the very first tick
    bool fades;
  };
  // The start area begins at day y 120, that line included, and has ended by 440. The first case
  // clicks the same spot as the second, and differs only in that its release falls into the
  // night's first tick.
  const std::vector<Case> cases = {
      {"first tick", 960, 540, true, false},
      {"middle", 960, 540, false, true},
      {"above the start area", 960, px(100), false, false},
      {"below the start area", 960, px(440), false, false},
      {"on the top edge", 960, px(120), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Night s;
    LoadNight(s, kLines);
    if (c.holdFromBefore) {
      PressBeforeFirstTick(c.x, c.y);
    } else {
      // A tick with the button up comes first, so the next one is a fresh press and the release
      // lands in the third tick.
      Tick(s, MouseAt(c.x, c.y));
      Tick(s, MouseAt(c.x, c.y, true));
    }
    Tick(s, MouseAt(c.x, c.y, false));
    EXPECT_EQ(s.IntroTick.GetState() == "fading", c.fades);
    // The intro flag stays set through the fade, so it cannot tell whether the night was started;
    // the timer's state does.
    EXPECT_TRUE(s.IsIntro);
  }
}

TEST_F(NightControls, TheFadeLastsFortyFiveTicksAndTheLineStartsAfter) {
  Night s;
  LoadNight(s, kLines);
  Tick(s);
  Click(s, 960, 540);
  ASSERT_EQ(s.IntroTick.GetState(), "fading");
  int ticks = 0;
  // The bound of 100 ends the loop if the intro never finishes, and the count below then reports
  // it.
  while (s.IsIntro && ticks < 100) {
    Tick(s);
    ++ticks;
  }
  EXPECT_EQ(ticks, 45);
  // The tick that ends the intro does not yet run the script; its first line comes with the next
  // one.
  EXPECT_TRUE(s.Whisper.FullMsg.empty());
  Tick(s);
  EXPECT_EQ(s.Whisper.FullMsg, "A long first line to read.");
}

TEST_F(NightControls, IntroButtonsOpenTheMenuOrTheExitQuestion) {
  struct Case {
    std::string nav;
    double dayX;
  };
  // The buttons stand 130 units apart at day y 480, below the start area, so a click on one has no
  // claim to start the night as well.
  for (const Case& c : {Case{"save", 285}, Case{"load", 415}, Case{"settings", 545}, Case{"quit", 675}}) {
    SCOPED_TRACE(c.nav);
    Night s;
    LoadNight(s, kLines);
    Tick(s);
    // The pointer is moved there first without a press, so the hover is checked apart from the
    // click.
    Tick(s, MouseAt(px(c.dayX), px(480)));
    EXPECT_EQ(s.HoveredIntroNav, c.nav);
    Click(s, px(c.dayX), px(480));
    EXPECT_NE(s.IntroTick.GetState(), "fading");
    if (c.nav == "quit") {
      ASSERT_TRUE(s.ExitConfirm.has_value());
      EXPECT_EQ(s.ExitConfirm->ID, "exit");
      EXPECT_TRUE(s.Menu.Mode.empty());
    } else {
      EXPECT_EQ(s.Menu.Mode, c.nav);
      EXPECT_FALSE(s.ExitConfirm.has_value());
    }
  }
}

TEST_F(NightControls, TheReleaseThatAnswersTheExitQuestionDoesNothingElse) {
  const auto options = game::layout::day::ConfirmOptions();
  const auto& yes = options.at("yes");
  struct Case {
    std::string name;
    double x, y;  // the answering click
    bool leaves;
  };
  const std::vector<Case> cases = {
      // Outside the window but inside the start area: "no".
      {"outside", 960, px(380), false},
      {"yes", double(yes.Cx().ToInt()), double(yes.Cy().ToInt()), true},
  };
  // In both cases one release has two possible takers, the question and the intro beneath it, and
  // it must reach the question alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Night s;
    LoadNight(s, kLines);
    Tick(s);
    Click(s, px(675), px(480));
    ASSERT_TRUE(s.ExitConfirm.has_value());
    Tick(s, MouseAt(c.x, c.y));
    // The "yes" point comes from the layout already in screen pixels, so unlike the button
    // positions it does not go through px.
    Click(s, c.x, c.y);
    EXPECT_FALSE(s.ExitConfirm.has_value());
    EXPECT_NE(s.IntroTick.GetState(), "fading");
    EXPECT_EQ(s.Destination.has_value(), c.leaves);
    if (c.leaves) {
      EXPECT_EQ(*s.Destination, (game::script::GoTo{"title", "", ""}));
    }
    // The next release starts the night as usual.
    if (!c.leaves) {
      // After a "no" the intro is back in charge, and a click in the same area starts the fade
      // again.
      Click(s, 960, 540);
      EXPECT_EQ(s.IntroTick.GetState(), "fading");
    }
  }
}

TEST_F(NightControls, GamepadMovesThroughTheIntroButtonsAndStartsAnywhere) {
  // The pad is in use from the scene before.
  for (bool a : {true, false}) {
    engine::SetScriptedInput(PadButtons(a ? std::initializer_list<int>{kA} : std::initializer_list<int>{}));
    stepper.update = [] { game::util::input::IsForwardJustReleased(); };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  ASSERT_TRUE(game::util::input::UsingGamepad());
  Night s;
  LoadNight(s, kLines);
  Tick(s, PadButtons({}));
  std::vector<std::string> hovered;
  // The first step right, with nothing hovered, lands on "save" and the next on "load". Going
  // left, "save" is followed by "quit", so the row wraps around, and then by "settings".
  for (int b : {kRight, kRight, kLeft, kLeft, kLeft}) {
    Tick(s, PadButtons({b}));
    Tick(s, PadButtons({}));
    hovered.push_back(s.HoveredIntroNav);
  }
  EXPECT_EQ(hovered, (std::vector<std::string>{"save", "load", "save", "quit", "settings"}));
  // The second button drops the hover. With no entry chosen, the first button then starts the
  // night wherever the cursor is.
  Tick(s, PadButtons({kB}));
  Tick(s, PadButtons({}));
  EXPECT_EQ(s.HoveredIntroNav, "");
  Tick(s, PadButtons({kA}));
  Tick(s, PadButtons({}));
  EXPECT_EQ(s.IntroTick.GetState(), "fading");
}

TEST_F(NightControls, TheGamepadCursorStartsCentredMovesAndStopsAtTheEdges) {
  Night s;
  LoadNight(s, kLines);
  Tick(s, PadButtons({}, 1));
  EXPECT_FALSE(s.IsGamepadCursorVisible());  // hidden on the intro, moving all the same
  // The centre of 1920 is 960, and one tick at full tilt adds 20.
  EXPECT_EQ(s.GamepadCursorX(), 980);
  EXPECT_EQ(s.GamepadCursorY(), 540);
  StartNight(s);
  Tick(s, PadButtons({}, 1));
  EXPECT_TRUE(s.IsGamepadCursorVisible());
  // Read again here rather than computed, since starting the night takes ticks of its own; the
  // step is then checked as a difference.
  const auto x = s.GamepadCursorX();
  Tick(s, PadButtons({}, 1));
  EXPECT_EQ(s.GamepadCursorX(), x + 20);
  // 100 ticks of 20 would cover 2000 pixels, more than the screen is wide, so the cursor has to be
  // held at 1920. The 200 ticks back do the same for 0.
  for (int i = 0; i < 100; ++i) Tick(s, PadButtons({}, 1));
  EXPECT_EQ(s.GamepadCursorX(), 1920);
  for (int i = 0; i < 200; ++i) Tick(s, PadButtons({}, -1));
  EXPECT_EQ(s.GamepadCursorX(), 0);
  auto [visible, cx, cy] = s.CursorPosition();
  EXPECT_TRUE(visible);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 540);
}

TEST_F(NightControls, SkipHeldRunsAtFourAndSoundsOnce) {
  Night s;
  LoadNight(s, kLines);
  StartNight(s);
  EXPECT_EQ(s.Speed(), 1);
  // Five ticks of one hold: the speed stays up for as long as the key is down, but the sound
  // belongs to the start of the skip.
  for (int i = 0; i < 5; ++i) Tick(s, storytest::KeyHeld(engine::Key::S));
  EXPECT_TRUE(s.IsSkipping);
  EXPECT_EQ(s.Speed(), 4);
  EXPECT_EQ(skipSounds, 1);
  Tick(s);
  EXPECT_FALSE(s.IsSkipping);
  // The skip icon while the button is held.
  const double ix = px(898), iy = px(24);
  Tick(s, MouseAt(ix, iy, true));
  Tick(s, MouseAt(ix, iy, true));
  EXPECT_TRUE(s.IsSkipping);
  EXPECT_TRUE(s.IsSkipButtonHovered());
  // One sound from the key and one from the icon; the second tick on the icon adds none.
  EXPECT_EQ(skipSounds, 2);
  // Skip held while the pause comes up: 4 in that tick, 0 after.
  engine::RawInput both = storytest::KeyHeld(engine::Key::S);
  both.keys[static_cast<int>(engine::Key::Escape)] = true;
  Tick(s, both);
  // Escape is up again in this tick while S is still held, so the pause sets in on top of a
  // running skip.
  Tick(s, storytest::KeyHeld(engine::Key::S));
  EXPECT_TRUE(s.IsPaused);
  EXPECT_EQ(s.Speed(), 4);
  Tick(s, storytest::KeyHeld(engine::Key::S));
  EXPECT_FALSE(s.IsSkipping);
  EXPECT_EQ(s.Speed(), 0);
}

TEST_F(NightControls, PauseStopsTheNightAndAClickInTheMiddleResumes) {
  Night s;
  LoadNight(s, kLines);
  StartNight(s);
  Tick(s);
  Tick(s);
  // The pause icon acts on the press.
  Tick(s, MouseAt(px(936), px(24), true));
  ASSERT_TRUE(s.IsPaused);
  EXPECT_EQ(s.Speed(), 0);
  Tick(s, MouseAt(px(936), px(24)));
  // Copied once the pause has begun, so the ten ticks that follow can be compared with it as a
  // whole.
  const auto whisper = s.Whisper;
  for (int i = 0; i < 10; ++i) Tick(s);
  EXPECT_EQ(s.Whisper, whisper);
  // A pause button never resumes.
  Click(s, px(415), px(480));
  EXPECT_TRUE(s.IsPaused);
  EXPECT_EQ(s.Menu.Mode, "load");
  // The menu is closed by hand, so the next click goes to the pause screen and not to the menu.
  s.Menu.Mode.clear();
  Click(s, 960, 540);
  EXPECT_FALSE(s.IsPaused);
  Tick(s);
  // A single tick after the resume is enough to move the whisper on from the copy.
  EXPECT_NE(s.Whisper, whisper);
  // Escape pauses and ends the pause again.
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s);
  EXPECT_TRUE(s.IsPaused);
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s);
  EXPECT_FALSE(s.IsPaused);
}

TEST_F(NightControls, RetryAndQuitFromThePause) {
  Night s;
  LoadNight(s, kLines);
  StartNight(s);
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s);
  ASSERT_TRUE(s.IsPaused);
  // Quit, then "no" by a click in the middle: the click answers and stays paused.
  Click(s, px(675), px(480));
  ASSERT_TRUE(s.ExitConfirm.has_value());
  // Day y 380 is outside the question's window but inside the resume area, so this click would end
  // the pause if it went past the question.
  Tick(s, MouseAt(960, px(380)));
  Click(s, 960, px(380));
  EXPECT_FALSE(s.ExitConfirm.has_value());
  EXPECT_TRUE(s.IsPaused);
  // The button at 285 restarts the night here, while on the intro the same place holds "save".
  Click(s, px(285), px(480));
  EXPECT_TRUE(s.ShouldRestart);
}

// The question window lies inside the start and resume area; between its two
// answers a click hits neither.
TEST_F(NightControls, AClickThatMissesBothAnswersLeavesTheQuitQuestionOpen) {
  const double missX = px(480), missY = px(270);
  // The same steps run over both screens, because the question lies on top of a resume area in one
  // and a start area in the other.
  for (bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "pause screen" : "intro screen");
    Night s;
    LoadNight(s, kLines);
    if (paused) {
      StartNight(s);
      Tick(s, storytest::KeyHeld(engine::Key::Escape));
      Tick(s);
      ASSERT_TRUE(s.IsPaused);
    } else {
      Tick(s);
    }
    Click(s, px(675), px(480));
    ASSERT_TRUE(s.ExitConfirm.has_value());
    // Taken after the click on quit, so a difference later can come from the missed click alone.
    const int selects = selectSounds;
    const auto whisper = s.Whisper;
    Tick(s, MouseAt(missX, missY));
    Click(s, missX, missY);
    Tick(s, MouseAt(missX, missY));
    // Not resumed, not started, not asked again: the click reached nothing.
    ASSERT_TRUE(s.ExitConfirm.has_value());
    EXPECT_EQ(s.ExitConfirm->Value, "");
    // The window's own timer has run through the ticks since it opened; a question asked anew
    // would have begun again from a low count.
    EXPECT_GT(s.ExitConfirm->tick.Elapsed(), 3);  // the same window, not a new one
    EXPECT_EQ(selectSounds, selects);
    EXPECT_EQ(s.IsPaused, paused);
    EXPECT_EQ(s.IsIntro, !paused);
    if (!paused) { EXPECT_NE(s.IntroTick.GetState(), "fading"); }
    EXPECT_EQ(s.Whisper, whisper);
    // The pause action answers the question, and only the question.
    Tick(s, storytest::KeyHeld(engine::Key::Escape));
    Tick(s);
    // The key closes the question without giving a destination, and the screen below keeps its
    // state: a paused night stays paused and the intro stays the intro.
    EXPECT_FALSE(s.ExitConfirm.has_value());
    EXPECT_EQ(s.IsPaused, paused);
    EXPECT_FALSE(s.Destination.has_value());
  }
}

TEST_F(NightControls, TheIntroTakesNoSkipOrPause) {
  Night s;
  LoadNight(s, kLines);
  Tick(s);
  EXPECT_FALSE(s.IsControllable());
  // Held for two ticks, so neither the press nor the hold may start a skip or its sound.
  Tick(s, storytest::KeyHeld(engine::Key::S));
  Tick(s, storytest::KeyHeld(engine::Key::S));
  EXPECT_FALSE(s.IsSkipping);
  EXPECT_EQ(skipSounds, 0);
  // Space is the pause key in a running night; here its press and release must leave the intro as
  // it was.
  Tick(s, storytest::KeyHeld(engine::Key::Space));
  Tick(s);
  EXPECT_FALSE(s.IsPaused);
  EXPECT_TRUE(s.IsIntro);
  StartNight(s);
  EXPECT_TRUE(s.IsControllable());
}

TEST_F(NightControls, PauseEndsByPauseOrBackButNotUnderTheMenu) {
  struct Case {
    std::string name;
    engine::Key key;
    bool menu;  // the load menu is open
    bool stillPaused;
  };
  // With the load menu open the pause key reaches neither layer: the pause stays, and so does the
  // menu.
  const std::vector<Case> cases = {
      {"pause key", engine::Key::Space, false, false},
      {"back key", engine::Key::Backspace, false, false},
      {"pause key under the menu", engine::Key::Space, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Night s;
    LoadNight(s, kLines);
    StartNight(s);
    Tick(s, storytest::KeyHeld(engine::Key::Escape));
    Tick(s);
    ASSERT_TRUE(s.IsPaused);
    Tick(s);
    EXPECT_FALSE(s.IsGamepadCursorVisible());  // hidden while paused
    if (c.menu) {
      Click(s, px(415), px(480));
      ASSERT_EQ(s.Menu.Mode, "load");
      Tick(s);
    }
    Tick(s, storytest::KeyHeld(c.key));
    Tick(s);
    EXPECT_EQ(s.IsPaused, c.stillPaused);
    EXPECT_EQ(s.Menu.Mode.empty(), !c.menu);
  }
}

TEST_F(NightControls, TheIconsAreDeadUnderTheMenuAndThePauseIconTakesOnlyAPress) {
  Night s;
  LoadNight(s, kLines);
  StartNight(s);
  // Pressed elsewhere and dragged onto the icon: no pause.
  Tick(s, MouseAt(960, 540, true));
  // The button went down elsewhere, so these two ticks over the icon are a hold and no press,
  // though the icon does count as hovered.
  Tick(s, MouseAt(px(936), px(24), true));
  Tick(s, MouseAt(px(936), px(24), true));
  EXPECT_FALSE(s.IsPaused);
  EXPECT_TRUE(s.IsPauseButtonHovered());
  // Letting go and pressing again on the spot makes a real press, and the pause follows at once,
  // before the release.
  Tick(s, MouseAt(px(936), px(24)));
  Tick(s, MouseAt(px(936), px(24), true));
  ASSERT_TRUE(s.IsPaused);
  Tick(s, MouseAt(px(936), px(24)));
  const int selects = selectSounds;
  Click(s, px(545), px(480));  // "settings"
  ASSERT_EQ(s.Menu.Mode, "settings");
  EXPECT_EQ(selectSounds, selects + 1);
  // The pause icon's place first, then the skip icon's, both with the settings menu still open.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{px(936), px(24)}, {px(898), px(24)}}) {
    engine::SetScriptedInput(MouseAt(x, y));
    // The hover is asked for inside the update, while the scripted pointer is current, and the
    // night itself is not ticked. The lambda refers to the local night, so it must not run after
    // this test.
    stepper.update = [&] {
      EXPECT_FALSE(s.IsPauseButtonHovered());
      EXPECT_FALSE(s.IsSkipButtonHovered());
    };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
}

TEST_F(NightControls, AClickThatClosesTheIntroMenuDoesNothingElse) {
  Night s;
  LoadNight(s, kLines);
  Tick(s);
  Click(s, px(545), px(480));  // "settings"
  ASSERT_EQ(s.Menu.Mode, "settings");
  Tick(s);
  // Outside the menu box, inside the start area.
  Tick(s, MouseAt(px(100), px(270)));
  // Day (100, 270) lies beside the menu box and at a height where the start area reaches, so a
  // release passed on by the closing menu could begin the fade.
  Click(s, px(100), px(270));
  EXPECT_TRUE(s.Menu.Mode.empty());
  EXPECT_NE(s.IntroTick.GetState(), "fading");
  // One more tick shows that the closing click does not open the menu again late.
  Tick(s);
  EXPECT_TRUE(s.Menu.Mode.empty());
}

TEST_F(NightControls, ADyingNightTakesNoSkipOrPause) {
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,x\ndead\n");
  StartNight(s);
  // Controls are tried only after the script's "dead" line has taken effect; before that, the
  // night would still accept them.
  ASSERT_TRUE(TickUntil(s, [&] { return s.IsDying(); }));
  Tick(s, storytest::KeyHeld(engine::Key::S));
  EXPECT_FALSE(s.IsSkipping);
  // Escape is pressed and released, the full gesture that pauses a living night.
  Tick(s, storytest::KeyHeld(engine::Key::Escape));
  Tick(s);
  EXPECT_FALSE(s.IsPaused);
  EXPECT_FALSE(s.IsControllable());
  EXPECT_FALSE(s.IsGamepadCursorVisible());
}

}  // namespace

namespace {

using game::state::night::Night;
namespace sn = game::state::night;

TEST_F(NightControls, WithAGamepadForwardAnywhereRetriesAfterTheGameOverDelay) {
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,x\ndead\n");
  // Two ticks long, and the second one, the release, is the one that acts; the tick counts below
  // depend on this.
  auto padPress = [&] {
    Tick(s, PadButtons({kA}));
    Tick(s, PadButtons({}));
  };
  // The intro ignores a release in its first tick, so the pad idles before the press that starts
  // the night.
  Tick(s, PadButtons({}));
  Tick(s, PadButtons({}));
  padPress();  // marks the pad in use and starts the night
  ASSERT_TRUE(game::util::input::UsingGamepad());
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == sn::DeathStatusGameover; }));
  // With the pad in use the retry counts as hovered although the cursor was never moved to it.
  EXPECT_TRUE(s.IsResetHovered());
  // 43 idle ticks, one for the press and one for the release make 45, which is still too early.
  // The next press is released two ticks later, at 47, and is accepted.
  for (int i = 0; i < 43; ++i) Tick(s, PadButtons({}));
  padPress();  // released at the 45th tick of game over
  EXPECT_FALSE(s.ShouldRestart);
  padPress();
  EXPECT_TRUE(s.ShouldRestart);
}

}  // namespace
