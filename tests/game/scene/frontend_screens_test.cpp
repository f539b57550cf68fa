// Details of the front-end screens: sounds, drawing times, the title's
// cursor and layered-animation actions, the logos' placement.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/fx/fx.hpp"
#include "game/layout/title/title.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/frontend_fixture.hpp"
#include "game/scene/launch.hpp"
#include "game/scene/preface.hpp"
#include "game/scene/title.hpp"
#include "game/tempconfig.hpp"
#include "game/windowstate/sound.hpp"

namespace frontendtest {
namespace {

// Compares addresses, not contents, so a sound is recognised when the very object from game::fx is
// passed. Anything else becomes "other", which makes an exact comparison of the recorded list fail
// instead of passing unnoticed.
std::string SoundName(const game::util::FX& s) {
  if (&s == &game::fx::Hover) return "hover";
  if (&s == &game::fx::Submit) return "submit";
  if (&s == &game::fx::Select) return "select";
  if (&s == &game::fx::Cancel) return "cancel";
  return "other";
}

// Fixture that records, in order, the name of each sound reported to the listener. The list grows
// through a whole test unless it is cleared, so later expectations repeat the earlier entries:
// {"hover", "submit", "hover"} means that one hover was added since {"hover", "submit"}.
class Screens : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    game::windowstate::SetSoundListener([this](const game::util::FX& s) { sounds.push_back(SoundName(s)); });
  }
  void TearDown() override {
    // The listener captures this fixture, so it is dropped before the base class tears down and
    // before the fixture itself is destroyed.
    game::windowstate::SetSoundListener(nullptr);
    FrontendTest::TearDown();
  }
  // The scene manager is made by the game's first tick, hence the Step when there is none yet.
  // GoTo itself runs no tick, so tests can count a scene's ticks from 1 at the first Step after
  // Open.
  void Open(const std::string& name) {
    if (!g.SceneManager) Step();
    sm().GoTo(name, "", "");
  }
  std::pair<double, double> ItemCentre(const std::string& item) {
    // at() throws on an unknown item name, so a misspelt one fails the test. Dividing as double
    // keeps the half pixel of an odd-sized box.
    const auto b = game::layout::title::LaunchMenu().at(item);
    return {double(b.Left + b.Right) / 2, double(b.Top + b.Bottom) / 2};
  }
  // Pixels brighter than mid grey inside a rectangle of the last screen.
  int BrightPixels(int x0, int y0, int x1, int y1) {
    // Reads the screen back once for the whole count. The right and bottom bounds are exclusive.
    const auto p = engine::LastScreen().ReadPixels();
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const auto c = p.At(x, y);
        // All three channels must exceed 200, so a saturated colour such as (255, 0, 0) is not
        // counted.
        if (c.a > 0 && c.r > 200 && c.g > 200 && c.b > 200) ++n;
      }
    }
    return n;
  }

  std::vector<std::string> sounds;
};

TEST_F(Screens, LanguageMenuPlaysOneSubmitSoundAndHoverOnEachRow) {
  Step();
  // Beside the rows: nothing hovered, nothing chosen, no sound.
  Move(960, 490);
  Click();
  Idle(3);
  EXPECT_TRUE(sounds.empty());

  Move(960, 570);  // onto "English"
  EXPECT_EQ(sounds, (std::vector<std::string>{"hover"}));
  Click();
  Step();
  EXPECT_EQ(sounds, (std::vector<std::string>{"hover", "submit"}));
  Move(960, 410);  // "日本語"
  Click();
  Idle(3);
  // The second pick falls inside the running count: release 1, Step 2, Move 3, Click 4 and 5, Idle
  // 6 to 8. The menu is therefore still open, and the missing second "submit" is not due to a
  // scene change.
  EXPECT_EQ(sounds, (std::vector<std::string>{"hover", "submit", "hover"}));
}

TEST_F(Screens, LanguageMenuPlaysNothingOnTheTickItLeaves) {
  Step();
  Move(960, 570);  // onto "English"
  Click();         // the pick's first tick
  // Ticks 2 to 9, leaving the tenth, on which the scene changes, for the Move below.
  Idle(8);
  ASSERT_NE(current<game::scene::Launch>(), nullptr);
  Move(960, 410);  // onto "日本語" on the tenth tick, as the preface takes over
  ASSERT_NE(current<game::scene::Preface>(), nullptr);
  EXPECT_EQ(sounds, (std::vector<std::string>{"hover", "submit"}));
}

TEST_F(Screens, LanguageMenuIgnoresTheReleaseThatEndsGamepadUse) {
  Step();
  raw.gamepads = {{0, "Xbox Wireless Controller", {}, {}}};
  raw.gamepads[0].buttons[13] = true;  // down
  Step();
  raw.gamepads[0].buttons[13] = false;
  Step();
  ASSERT_TRUE(game::util::input::UsingGamepad());
  EXPECT_EQ(current<game::scene::Launch>()->CursorPos, 1);
  // The button goes down while the pad is still in use, so that its release can be what hands
  // control back to the mouse.
  raw.mouse[int(engine::MouseButton::Left)] = true;
  Step();
  // Forgets what the pad's cursor may have played, so the checks below cover the release and what
  // follows.
  sounds.clear();
  // The pointer moves onto a row and the button comes up in the same tick.
  raw.cursor_x = 960;
  raw.cursor_y = 730;
  raw.mouse[int(engine::MouseButton::Left)] = false;
  // This tick switches from pad to mouse: the release is not taken as a pick although the pointer
  // is on a row, and the hover waits for the next tick.
  Step();
  EXPECT_FALSE(game::util::input::UsingGamepad());
  EXPECT_EQ(current<game::scene::Launch>()->State().SelectedLanguage, "");
  EXPECT_TRUE(sounds.empty());
  Step();  // now the row under the pointer is hovered
  EXPECT_EQ(sounds, (std::vector<std::string>{"hover"}));
}

TEST_F(Screens, LanguageHeadingStaysAt120PixelsFromTheTop) {
  for (const std::string res : {"1280x720", "1920x1080", "2560x1440"}) {
    SCOPED_TRACE(res);
    // The game copies the windowed resolution into Resolution during a tick, and sizes the window
    // from the value held before it. Setting both gives the right size from the first tick.
    game::settings::Current().Resolution = game::settings::Current().WindowedResolution = res;
    Open("launch");
    const int w = game::settings::Width(res);
    // The drawn cursor out of the way, in the bottom corner.
    Move(w - 2, game::settings::Height(res) - 2);
    Step(true);
    // The same 120 rows stay empty at each resolution: the heading's distance from the top does
    // not scale with the screen.
    EXPECT_EQ(BrightPixels(0, 0, w, 120), 0);
    // The glyphs' first lit rows lie a few face pixels below the top.
    EXPECT_GT(BrightPixels(0, 120, w, 160), 0);
  }
}

TEST_F(Screens, PrefaceDrawsFromTheThirdTickAndSwapsLogoSounds) {
  Open("preface");
  Step(true);
  Step(true);
  EXPECT_EQ(BrightPixels(0, 400, 1920, 680), 0);
  Step(true);
  EXPECT_GT(BrightPixels(0, 400, 1920, 680), 0);

  Enter();
  auto* preface = current<game::scene::Preface>();
  ASSERT_NE(preface, nullptr);
  Idle(2);
  EXPECT_FALSE(preface->Drawer()->PlayingFX());
  // A logo's sound starts on the third tick after Enter returns, not when the logo is entered.
  Step();
  const auto first = preface->Drawer()->PlayingFX();
  ASSERT_TRUE(first);
  Enter();
  Idle(2);
  // The first logo's sound plays on into the second logo and is closed on the tick the second
  // sound starts.
  EXPECT_FALSE(first.IsClosed());
  Step();
  EXPECT_TRUE(first.IsClosed());
  const auto second = preface->Drawer()->PlayingFX();
  EXPECT_FALSE(second.IsClosed());
  Enter();
  // Leaving the second logo ends the preface, so the check uses the handle taken earlier and no
  // longer touches the preface pointer.
  EXPECT_TRUE(second.IsClosed());
}

TEST_F(Screens, PrefaceLogoLeftEarlyNeverSounds) {
  Open("preface");
  Enter();
  // Comes before the first logo's third tick, so its sound has not started; the check below
  // likewise runs before the second logo's sound is due.
  Enter();
  auto* preface = current<game::scene::Preface>();
  ASSERT_NE(preface, nullptr);
  EXPECT_EQ(preface->State().CurrentLogoIndex, 1);
  EXPECT_FALSE(preface->Drawer()->PlayingFX());
}

TEST_F(Screens, LogosAreCentredAndDoubledAt2560) {
  struct Case {
    std::string resolution;
    int left, top, width, height;  // of the first logo
  };
  // Centring gives the offsets: at 1920x1080, (1920 - 960) / 2 = 480 and (1080 - 400) / 2 = 340.
  // At 2560x1440 the doubled logo gives (2560 - 1920) / 2 = 320 and (1440 - 800) / 2 = 320.
  const std::vector<Case> cases = {
      {"1280x720", 160, 160, 960, 400},
      {"1920x1080", 480, 340, 960, 400},
      {"2560x1440", 320, 320, 1920, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    game::settings::Current().Resolution = game::settings::Current().WindowedResolution = c.resolution;
    Open("preface");
    Enter();
    Idle(3);
    Step(true);
    const auto p = engine::LastScreen().ReadPixels();
    ASSERT_EQ(p.width, game::settings::Width(c.resolution));
    const int cy = c.top + c.height / 2;
    // Samples along the logo's middle row, a few pixels either side of each edge. At 1280x720 the
    // logo spans x 160 to 1120: 163 and 1116 must match, 157 and 1122 must differ from them.
    const auto inside = p.At(c.left + 3, cy);
    EXPECT_NE(p.At(c.left - 3, cy), inside);
    EXPECT_NE(p.At(c.left + c.width + 2, cy), inside);
    EXPECT_EQ(p.At(c.left + c.width - 4, cy), inside);
  }
}

TEST_F(Screens, CreditsDrawNothingBeforeTheirThirtiethTick) {
  Open("endroll");
  // Lit pixels around the screen's centre, where the first headline stands.
  auto lit = [] {
    const auto p = engine::LastScreen().ReadPixels();
    int n = 0;
    for (int y = 500; y < 580; ++y) {
      for (int x = 600; x < 1300; ++x) {
        const auto c = p.At(x, y);
        // Counts a pixel with even one channel above zero, so a headline drawn very faintly would
        // show; BrightPixels would miss it.
        if (c.a > 0 && (c.r > 0 || c.g > 0 || c.b > 0)) ++n;
      }
    }
    return n;
  };
  // Draws ticks 1 to 29; the Step after the first check is the thirtieth.
  for (int t = 1; t < 30; ++t) Step(true);
  EXPECT_EQ(lit(), 0);
  Step(true);
  EXPECT_GT(lit(), 0);
}

TEST_F(Screens, TitleHoverGivesTheLayeredAnimationItsActions) {
  Open("title");
  Step();
  // Looks the scene up and asks its drawer anew on each call, so each check sees the actions of
  // the latest tick.
  auto acts = [&] { return current<game::scene::Title>()->Drawer()->Acts(); };
  EXPECT_EQ(acts(), (std::vector<std::string>{"default"}));
  auto [ex, ey] = ItemCentre("exit");
  Move(ex, ey);
  EXPECT_EQ(acts(), (std::vector<std::string>{"default", "sigh"}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"hover"}));
  auto [sx, sy] = ItemCentre("settings");
  Move(sx, sy);
  // The action of the newly hovered item replaces "sigh"; the two do not pile up after "default".
  EXPECT_EQ(acts(), (std::vector<std::string>{"default", "shut-normal"}));
  // The settings page keeps the last actions, whatever the pointer does.
  Click();
  EXPECT_EQ(current<game::scene::Title>()->State().Menu.Mode, "settings");
  Move(ex, ey);
  EXPECT_EQ(acts(), (std::vector<std::string>{"default", "shut-normal"}));
  Move(5, 5);
  EXPECT_EQ(acts(), (std::vector<std::string>{"default", "shut-normal"}));
}

TEST_F(Screens, TitleBackgroundFollowsTheLastClearedRoute) {
  for (const std::string route : {"", "g", "p_atonement", "p_suicide"}) {
    SCOPED_TRACE(route);
    auto record = game::savedata::global::Get();
    record.LastClearedRoute = route;
    // The record is stored before the title is opened, so the new scene finds this route. "g"
    // gives "title-g", the empty route plain "title".
    game::savedata::global::Set(record);
    Open("title");
    Step();
    EXPECT_EQ(current<game::scene::Title>()->Drawer()->Background().Name, route.empty() ? "title" : "title-" + route);
  }
}

TEST_F(Screens, TitleClickOffTheItemsDoesNothing) {
  Open("title");
  Step();
  Move(5, 5);
  Click();
  const auto& s = current<game::scene::Title>()->State();
  EXPECT_FALSE(s.Confirm);
  EXPECT_EQ(s.Menu.Mode, "");
  EXPECT_TRUE(sounds.empty());
}

TEST_F(Screens, TitleGamepadCursorStartsOnContinueWithASlotAndNeverWraps) {
  // The round without a slot must come first, since the slot saved in the second stays on disk.
  for (bool withSlot : {false, true}) {
    SCOPED_TRACE(withSlot);
    if (withSlot) {
      auto [data, made] = game::savedata::New("initial");
      ASSERT_TRUE(made);
      ASSERT_TRUE(data.Save("1"));
    }
    Step();
    raw.gamepads = {{0, "Xbox Wireless Controller", {}, {}}};
    auto press = [&](int button) {
      raw.gamepads[0].buttons[std::size_t(button)] = true;
      Step();
      raw.gamepads[0].buttons[std::size_t(button)] = false;
      Step();
    };
    constexpr int kUp = 12, kDown = 13, kLeft = 14, kRight = 15;
    press(kUp);  // marks the pad as in use before the title starts
    Open("title");
    Step();
    const auto& s = current<game::scene::Title>()->State();
    EXPECT_EQ(s.HoveredItem(), withSlot ? "continue" : "start");
    // From either starting item these presses must end on "continue", and the ones after it on
    // "settings"; the repeated presses would show a cursor that wraps round.
    press(kRight);
    press(kRight);
    press(kUp);
    EXPECT_EQ(s.HoveredItem(), "continue");
    press(kDown);
    press(kDown);
    press(kLeft);
    press(kLeft);
    EXPECT_EQ(s.HoveredItem(), "settings");
    raw.gamepads.clear();
    Step();
  }
}

// Only a slot the load would take is a game to continue: with one the pad's
// cursor starts on "continue" and the opening narration can be skipped.
TEST_F(Screens, OnlyASlotThatCanBeLoadedCountsAsSavedData) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;  // slot 5's file; none when empty
    bool counts;
  };
  const std::vector<Case> cases = {
      {"no slot", nullptr, false},
      {"a good slot",
       [](const std::string&) {
         // A failed ASSERT in this lambda leaves just the lambda; the loop below still goes on
         // with the case.
         auto [data, made] = game::savedata::New("initial");
         ASSERT_TRUE(made);
         ASSERT_TRUE(data.Save("5"));
       },
       true},
      {"only a damaged slot", [](const std::string& path) { testing_support::WriteFile(path, "{"); }, false},
      {"only a slot that cannot be read", [](const std::string& path) { std::filesystem::create_directories(path); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string slot = game::savedata::Dir() + "/5.json";
    // Clears what the previous case left, be it a file, a folder or nothing, so that each case
    // starts without slot 5.
    std::filesystem::remove_all(slot);
    if (c.make) c.make(slot);
    Step();
    raw.gamepads = {{0, "Xbox Wireless Controller", {}, {}}};
    constexpr int kUp = 12;
    raw.gamepads[0].buttons[kUp] = true;  // marks the pad as in use before the title starts
    Step();
    raw.gamepads[0].buttons[kUp] = false;
    Step();
    Open("title");
    Step();
    EXPECT_EQ(current<game::scene::Title>()->State().HoveredItem(), c.counts ? "continue" : "start");
    raw.gamepads.clear();
    Step();

    Open("intro");
    Idle(3);
    raw.keys[int(engine::Key::Enter)] = true;
    Step();
    raw.keys[int(engine::Key::Enter)] = false;
    Step();
    // Enter leads from the narration to the title when it may be skipped; otherwise the current
    // scene is not a Title and the lookup gives null.
    EXPECT_EQ(current<game::scene::Title>() != nullptr, c.counts);
  }
}

}  // namespace
}  // namespace frontendtest
