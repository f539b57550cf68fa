/*
 * Drives the save, load and settings menu with scripted mouse, key and pad input, one tick at a
 * time. The fixture plays the menu's owner: while a mode is set it updates the menu, then moves
 * the slot requests into loads and saves and clears them, so most tests look there for the
 * outcome. Tests open a mode, act through the base fixture's helpers, and compare the menu's
 * fields, the names of the sounds played and the settings file. State carries over between ticks,
 * so cases run in one loop reset what they compare.
 */
#include "game/windowstate/menustate/menustate.hpp"

#include <fstream>
#include <sstream>

#include "game/platform/platform.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"
#include "game/windowstate/window_script.hpp"

namespace {

using game::windowstate::menustate::Menu;
using Strings = std::vector<std::string>;
namespace settings = game::settings;

// Centres of the menu's boxes in day units.
double SlotY(int row) { return 106 + 53 * row; }
// Tabs and rows both count from 0: TabX(5) is 342 + 55 * 5 = 617, and SlotY(2) is 212, the third
// slot of a page.
double TabX(int tab) { return 342 + 55 * tab; }
constexpr double kTabY = 381, kXIconX = 634, kXIconY = 484;
// The settings rows share these two x positions. A click at x 540 falls between them and hits
// neither arrow.
constexpr double kLeftArrowX = 445, kRightArrowX = 618;

// Adds a menu, a private configuration folder and lists of the slot requests to the scripted
// window fixture.
class MenuState : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    // The base comes first: it keeps a copy of the settings for TearDown to restore, which must
    // happen before the test defaults replace them. It also runs its neutral tick while the host's
    // update still does nothing.
    WindowTest::SetUp();
    windows_test::UseTestSettings();
    // The owner runs the open menu and then hands it to the scene manager,
    // which takes the slot requests.
    host.update = [this]() -> engine::Result<void> {
      // An empty mode means the menu is closed and is not updated. The requests below are
      // collected even so, which keeps one made on the very tick that closes the menu.
      if (!menu.Mode.empty()) {
        auto r = menu.Update();
        if (!r) return r;
      }
      if (menu.LoadSlot != 0) loads.push_back(menu.LoadSlot);
      if (menu.SaveSlot != 0) saves.push_back(menu.SaveSlot);
      // Clearing both after the tick makes one request count once, so a test can compare the whole
      // list.
      menu.LoadSlot = menu.SaveSlot = 0;
      return {};
    };
  }

  // Saves a real file for slot n, for the menu to find when it opens. The default scene gives a
  // loadable slot; an unknown scene name gives one that cannot be resumed. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void WriteSlot(int n, const std::string& scene = "day") {
    auto [d, made] = game::savedata::New("initial");
    ASSERT_TRUE(made) << made.error().Message();
    d.Progress = {scene, "2", ""};
    d.Chapter.clear();  // no interface texts here to name it
    auto r = d.Save(std::to_string(n));
    ASSERT_TRUE(r) << r.error().Message();
  }
  void Open(const std::string& mode) {
    menu.Mode = mode;
    Step();  // the first tick of a mode only records it
    // Dropped so that a test's expected sounds start with its own first action.
    sounds.clear();
  }
  // A missing file reads as an empty string, since the stream is not checked.
  std::string SettingsFile() const {
    std::ifstream in(config.Settings());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // When the text does not decode, the test is marked as failed and a default value is returned,
  // so the caller's own checks still run.
  settings::Settings Written() const {
    auto s = settings::Decode(SettingsFile());
    EXPECT_TRUE(s);
    return s ? *s : settings::Settings{};
  }

  // A member rather than a step of SetUp, so the private folder is in place before the first tick.
  windows_test::TempConfig config;
  Menu menu;
  std::vector<int> loads, saves;
};

TEST_F(MenuState, OpeningClickDoesNothing) {
  // The click that opens the menu lands on slot 1 and outside the box at
  // once; neither counts.
  host.update = [this]() -> engine::Result<void> {
    // The mode is set on the release tick and the menu is updated in that same tick, so it sees
    // the very click that opened it. This update replaces the fixture's and leaves SaveSlot
    // uncleared, which lets the test read it directly.
    if (menu.Mode.empty() && game::util::input::IsForwardJustReleased()) menu.Mode = "save";
    if (!menu.Mode.empty()) return menu.Update();
    return {};
  };
  ClickAt(480, SlotY(0));
  EXPECT_EQ(menu.Mode, "save");
  EXPECT_EQ(menu.SaveSlot, 0);
  EXPECT_TRUE(sounds.empty());
  ASSERT_TRUE(menu.Slots);
  EXPECT_TRUE(menu.Slots->empty());
}

TEST_F(MenuState, SaveToUsedSlotAsksFirstAndNoWritesNothing) {
  WriteSlot(3);
  menu.HasCurrentData = true;
  Open("save");
  ASSERT_TRUE(menu.Slots);
  EXPECT_EQ(menu.Slots->count(3), 1u);

  ClickAt(480, SlotY(2));
  ASSERT_TRUE(menu.Confirm);
  EXPECT_EQ(menu.Confirm->ID, "overwrite-save");
  // The chosen slot waits here while the question is open; nothing reaches saves until "yes".
  EXPECT_EQ(menu.SubmittedSaveSlot, 3);
  EXPECT_EQ(sounds, Strings{"select"});

  // While the question is open only it takes input: a click on another slot
  // under it (inside the window, off its buttons) chooses nothing.
  sounds.clear();
  // The point (480, 265) lies between "yes" at x 300 and "no" at x 660, and right over slot 4.
  ClickAt(480, SlotY(3));
  ASSERT_TRUE(menu.Confirm);
  EXPECT_EQ(menu.SubmittedSaveSlot, 3);
  EXPECT_TRUE(saves.empty());
  EXPECT_TRUE(sounds.empty());

  ClickAt(660, 270);  // "no"
  EXPECT_FALSE(menu.Confirm);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(menu.Mode, "save");
  EXPECT_EQ(menu.CurrentPage, 0);
  EXPECT_EQ(sounds, Strings{"cancel"});

  // Asked again, "yes" hands slot 3 over once.
  ClickAt(480, SlotY(2));
  ClickAt(300, 270);
  EXPECT_FALSE(menu.Confirm);
  EXPECT_EQ(saves, std::vector<int>{3});
  EXPECT_EQ(menu.SubmittedSaveSlot, 0);
  EXPECT_EQ(menu.Mode, "save");
}

// The question needs both a used slot and a game in progress. Each case takes away one of the two,
// and the slot is handed over at once with a single "submit".
TEST_F(MenuState, SaveWithoutQuestion) {
  struct Case {
    const char* name;
    bool current;
    int slot;
  } cases[] = {
      {"empty slot in a game", true, 1},
      {"used slot, no game behind (demo end)", false, 3},
  };
  WriteSlot(3);
  for (const auto& c : cases) {
    saves.clear();
    menu = Menu{};
    menu.HasCurrentData = c.current;
    Open("save");
    ClickAt(480, SlotY(c.slot - 1));
    EXPECT_FALSE(menu.Confirm) << c.name;
    EXPECT_EQ(saves, std::vector<int>{c.slot}) << c.name;
    EXPECT_EQ(sounds, Strings{"submit"}) << c.name;
  }
}

// A file that cannot be read, and a record the game has no scene for: the
// load page lists them as not loadable and takes no click on them; saving
// over one asks first.
TEST_F(MenuState, UnloadableSlotIsMarkedButSavingOverItAsks) {
  for (const std::string kind : {"unreadable", "cannot be resumed"}) {
    SCOPED_TRACE(kind);
    menu = Menu{};
    sounds.clear();
    std::filesystem::create_directories(config.Saves("en"));
    if (kind == "unreadable") {
      std::ofstream(config.Saves("en") / "4.json") << "{not json";
    } else {
      WriteSlot(4, "no_such_scene");
    }
    // The file's bytes are kept to prove at the end that answering "no" left them alone.
    const std::string before = [&] {
      std::ifstream in(config.Saves("en") / "4.json");
      return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    menu.HasCurrentData = true;

    Open("load");
    ASSERT_EQ(menu.Slots->count(4), 1u);
    EXPECT_FALSE(menu.Slots->at(4).CanLoad());
    // The slot is listed in Slots yet does not count as used, so these two checks are not
    // interchangeable.
    EXPECT_FALSE(menu.IsSlotUsed(4));
    ClickAt(480, SlotY(3));
    EXPECT_FALSE(menu.Confirm);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(sounds, Strings{"select"});

    // Closes the load page, so that the save page is opened afresh.
    Key(engine::Key::Escape);
    Open("save");
    ClickAt(480, SlotY(3));
    ASSERT_TRUE(menu.Confirm);
    EXPECT_EQ(menu.Confirm->ID, "overwrite-save");
    ClickAt(660, 270);
    EXPECT_TRUE(saves.empty());
    std::ifstream in(config.Saves("en") / "4.json");
    std::string body((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(body, before);
    Key(engine::Key::Escape);
  }
}

// A used slot sounds "select" for the click, then "submit" when it loads at once or a second
// "select" when the question opens. An empty slot gives only the first.
TEST_F(MenuState, LoadPage) {
  WriteSlot(2);
  struct Case {
    const char* name;
    bool current;
    int slot;
    Strings sounds;
    bool asks;
    std::vector<int> loads;
  } cases[] = {
      {"empty slot", true, 1, {"select"}, false, {}},
      {"used slot from the title", false, 2, {"select", "submit"}, false, {2}},
      {"used slot in a game", true, 2, {"select", "select"}, true, {}},
  };
  for (const auto& c : cases) {
    loads.clear();
    menu = Menu{};
    menu.HasCurrentData = c.current;
    Open("load");
    ClickAt(480, SlotY(c.slot - 1));
    EXPECT_EQ(sounds, c.sounds) << c.name;
    EXPECT_EQ(menu.Confirm.has_value(), c.asks) << c.name;
    EXPECT_EQ(loads, c.loads) << c.name;
  }
  // The open question: "yes" loads the slot.
  ASSERT_TRUE(menu.Confirm);
  EXPECT_EQ(menu.Confirm->ID, "overwrite-load");
  EXPECT_EQ(menu.SubmittedLoadSlot, 2);
  ClickAt(300, 270);
  EXPECT_EQ(loads, std::vector<int>{2});
  EXPECT_EQ(menu.SubmittedLoadSlot, 0);
  EXPECT_FALSE(menu.Confirm);
}

TEST_F(MenuState, PagesByTabAndArrowsStopAtEnds) {
  Open("save");
  ClickAt(TabX(5), kTabY);
  EXPECT_EQ(menu.CurrentPage, 5);
  EXPECT_EQ(sounds, Strings{"select"});
  sounds.clear();
  Key(engine::Key::ArrowRight);
  EXPECT_EQ(menu.CurrentPage, 5);
  // Five presses lead from page 5 to page 0; the other two show that it stops there.
  for (int i = 0; i < 7; ++i) Key(engine::Key::ArrowLeft);
  EXPECT_EQ(menu.CurrentPage, 0);
  Key(engine::Key::ArrowRight);
  EXPECT_EQ(menu.CurrentPage, 1);
  EXPECT_TRUE(sounds.empty());  // arrow page changes are silent here
  // Arrow keys leave the pointer in charge of the hovered slot.
  Move(480, SlotY(4));
  // Slots are numbered on across pages of five: page 1, row 4 is 1 * 5 + 4 + 1 = 10.
  EXPECT_EQ(menu.GetHoveredSlot(), 10);
  ClickAt(480, SlotY(4));
  EXPECT_EQ(saves, std::vector<int>{10});
}

TEST_F(MenuState, GamepadChoosesSlotsAcrossPages) {
  WriteSlot(13);
  menu.HasCurrentData = true;
  Open("load");
  Pad(kPadDown);
  Pad(kPadDown);
  Pad(kPadRight);
  Pad(kPadRight);
  EXPECT_EQ(menu.cursorY, 2);
  EXPECT_EQ(menu.CurrentPage, 2);
  // Two downs and two rights give page 2, row 2, so the slot is 2 * 5 + 2 + 1 = 13.
  EXPECT_EQ(menu.GetHoveredSlot(), 13);
  // Six presses from row 2 would reach row 8, but the cursor stops at row 4, the last one. Two ups
  // then return it to slot 13.
  for (int i = 0; i < 6; ++i) Pad(kPadDown);
  EXPECT_EQ(menu.cursorY, 4);
  for (int i = 0; i < 2; ++i) Pad(kPadUp);
  sounds.clear();
  Pad(kPadForward);
  ASSERT_TRUE(menu.Confirm);
  EXPECT_EQ(menu.SubmittedLoadSlot, 13);
  // The question opens with "yes" under the pad's cursor.
  Pad(kPadForward);
  EXPECT_EQ(loads, std::vector<int>{13});
  EXPECT_EQ(sounds, (Strings{"select", "select", "submit"}));
}

// Pointer and pad cursor are put on different slots, 4 and 2, so the recorded number tells which
// of them the action used. A click handled for both would show up as a second request or extra
// sounds.
TEST_F(MenuState, WithThePadInUseAMouseClickIsOneActionOnThePointersRow) {
  struct Case {
    const char* mode;
    std::vector<int> saves, loads;
    Strings sounds;  // of one action
  } cases[] = {{"save", {4}, {}, {"submit"}}, {"load", {}, {4}, {"select", "submit"}}};
  WriteSlot(4);
  WriteSlot(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    saves.clear();
    loads.clear();
    menu = Menu{};
    Open(c.mode);
    Move(480, SlotY(3));  // the pointer rests on slot 4
    Pad(kPadDown);        // the pad's cursor on slot 2; the pad is in use
    ASSERT_TRUE(game::util::input::UsingGamepad());
    sounds.clear();
    Click();  // no move: the pad stays in use
    EXPECT_EQ(saves, c.saves);
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(sounds, c.sounds);
    // The pad's own button still acts on the pad's row.
    sounds.clear();
    Pad(kPadForward);
    EXPECT_EQ(saves.size() + loads.size(), 2u);
    // Only the list belonging to the mode under test has entries, so this picks that one.
    EXPECT_EQ(saves.empty() ? loads.back() : saves.back(), 2);
  }
}

TEST_F(MenuState, ClosingFromAnyPageAndReopening) {
  struct Case {
    const char* name;
    std::function<void()> close;
  } cases[] = {
      {"escape", [this] { Key(engine::Key::Escape); }},
      {"pad back", [this] { Pad(kPadBack); }},
      {"close icon", [this] { ClickAt(kXIconX, kXIconY); }},
      {"outside the box", [this] { ClickAt(100, 300); }},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"save", "load", "settings"}) {
      menu.Mode.clear();
      Open(mode);
      // Set by hand to values other than 0, so the checks below show that closing resets them.
      menu.CurrentPage = 3;
      menu.cursorY = 2;
      c.close();
      EXPECT_EQ(menu.Mode, "") << c.name << " " << mode;
      EXPECT_EQ(menu.CurrentPage, 0) << c.name << " " << mode;
      EXPECT_EQ(menu.cursorY, 0) << c.name << " " << mode;
      EXPECT_EQ(sounds, Strings{"cancel"}) << c.name << " " << mode;
      // Unplugs the pad and moves the pointer off the box, so the next case does not start with
      // this one's input.
      raw.gamepads.clear();
      Move(0, 0);
    }
  }
  // Reopened, the first tick takes no input again.
  menu.Mode = "save";
  // ClickAt moves the pointer in a tick of its own. That is the first tick of the mode, so the
  // press and release after it already count.
  ClickAt(480, SlotY(0));
  EXPECT_EQ(saves, std::vector<int>{1});
}

TEST_F(MenuState, SettingsRowsStepAndWriteTheFile) {
  Open("settings");
  struct Step {
    const char* name;
    int row;
    bool left;
    // Steps build on each other: full screen must be off again before the resolution rows, which
    // do not change in full screen. Volumes start at 5, so down gives 4 and up returns to 5.
    std::function<bool(const settings::Settings&)> check;
  } steps[] = {
      {"fullscreen on", 1, false, [](const settings::Settings& s) { return s.Fullscreen; }},
      {"fullscreen off", 1, true, [](const settings::Settings& s) { return !s.Fullscreen; }},
      {"resolution 1280", 2, true, [](const settings::Settings& s) { return s.WindowedResolution == "1280x720"; }},
      {"resolution 1920", 2, false, [](const settings::Settings& s) { return s.WindowedResolution == "1920x1080"; }},
      {"music down", 3, true, [](const settings::Settings& s) { return s.MusicVolume == 4; }},
      {"music up", 3, false, [](const settings::Settings& s) { return s.MusicVolume == 5; }},
      {"sound up", 4, false, [](const settings::Settings& s) { return s.FXVolume == 6; }},
      {"sound down", 4, true, [](const settings::Settings& s) { return s.FXVolume == 5; }},
      {"answer slow", 5, false, [](const settings::Settings& s) { return s.AnswerSpeed == "speed_slow"; }},
      {"answer normal", 5, true, [](const settings::Settings& s) { return s.AnswerSpeed == "speed_normal"; }},
  };
  for (const auto& s : steps) {
    // With the old file gone, its presence after the click proves that this step wrote it.
    std::filesystem::remove(config.Settings());
    sounds.clear();
    // Rows count from 1 here and SlotY from 0, so row 3, the music volume, is at 106 + 53 * 2 =
    // 212.
    ClickAt(s.left ? kLeftArrowX : kRightArrowX, SlotY(s.row - 1));
    EXPECT_TRUE(s.check(settings::Current())) << s.name;
    ASSERT_TRUE(std::filesystem::exists(config.Settings())) << s.name;
    EXPECT_TRUE(s.check(Written())) << s.name;
    EXPECT_EQ(sounds, Strings{"select"}) << s.name;
  }
  // Volumes stop at 0 and 10.
  settings::Current().MusicVolume = 10;
  ClickAt(kRightArrowX, SlotY(2));
  EXPECT_EQ(settings::Current().MusicVolume, 10);
  settings::Current().FXVolume = 0;
  ClickAt(kLeftArrowX, SlotY(3));
  EXPECT_EQ(settings::Current().FXVolume, 0);
  // A click off every arrow still runs the change (row 0) with the sound.
  sounds.clear();
  ClickAt(540, SlotY(0));
  EXPECT_EQ(sounds, Strings{"select"});
  EXPECT_EQ(menu.Mode, "settings");
}

TEST_F(MenuState, GamepadStepsTheCursorRow) {
  Open("settings");
  Pad(kPadDown);
  Pad(kPadDown);
  // The cursor counts from 0: after two downs it is at 2, which is settings row 3, the music
  // volume.
  Pad(kPadRight);
  EXPECT_EQ(settings::Current().MusicVolume, 6);
  EXPECT_EQ(Written().MusicVolume, 6);
  Pad(kPadDown);
  Pad(kPadLeft);
  EXPECT_EQ(settings::Current().FXVolume, 4);
  // Forward does nothing on the settings page.
  sounds.clear();
  Pad(kPadForward);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(menu.Mode, "settings");
}

TEST_F(MenuState, DisabledRowsDoNotChange) {
  struct Case {
    const char* name;
    bool handheld;
    int row;
  } cases[] = {
      {"resolution in full screen", false, 2},
      {"screen type on the handheld", true, 1},
  };
  for (const auto& c : cases) {
    // Reset comes before each case, and the handheld client is started only after it. The ASSERT
    // below confirms that the platform is the intended one before any clicks are judged.
    game::platform::Reset();
    if (c.handheld) windows_test::PretendHandheld();
    ASSERT_EQ(game::platform::IsWindowModeSupported(), !c.handheld);
    settings::Current().Fullscreen = true;
    settings::Current().WindowedResolution = "1920x1080";
    menu = Menu{};
    Open("settings");
    std::filesystem::remove(config.Settings());
    // Both arrows are tried, since one of them could leave the value unchanged even on an enabled
    // row.
    ClickAt(kLeftArrowX, SlotY(c.row - 1));
    ClickAt(kRightArrowX, SlotY(c.row - 1));
    EXPECT_FALSE(settings::IsRowEnabled(c.row)) << c.name;
    EXPECT_TRUE(settings::Current().Fullscreen) << c.name;
    EXPECT_EQ(settings::Current().WindowedResolution, "1920x1080") << c.name;
    EXPECT_FALSE(std::filesystem::exists(config.Settings())) << c.name;
  }
}

TEST_F(MenuState, SettingsWriteFailureIsReturned) {
  // The configuration folder is a file, so the settings cannot be written.
  Open("settings");
  testing_support::TempDir tmp("oriha-windows-blocker");
  const auto blocker = tmp.Path() / "blocker";
  std::ofstream(blocker) << "x";
  // Redirected only after the page is open, so the failure comes from writing the change and not
  // from opening.
  testing_support::SetEnv(testing_support::kConfigVar, testing_support::Utf8(blocker));
  raw.cursor_x = windows_test::Px(kRightArrowX);
  raw.cursor_y = windows_test::Px(SlotY(2));
  Step();
  raw.mouse[int(engine::MouseButton::Left)] = true;
  Step();
  raw.mouse[int(engine::MouseButton::Left)] = false;
  // The release tick is run by hand because Step asserts success, while here the failed result
  // itself is wanted.
  engine::SetScriptedInput(raw);
  auto r = engine::StepGame(host, false);
  std::filesystem::remove(blocker);
  ASSERT_FALSE(r);
  // Finding the text at position 0 means the message starts with it; the rest may differ by
  // system.
  EXPECT_EQ(r.error().Message().rfind("failed to update on click: failed to change settings: ", 0), 0u)
      << r.error().Message();
}

TEST_F(MenuState, NoToAnOverwriteQuestionKeepsThePage) {
  WriteSlot(13);
  struct Case {
    const char* mode;
    // "save" has to come second: the last click of its round requests slot 11, and each round
    // first expects saves to be empty.
    const char* id;
  } cases[] = {{"load", "overwrite-load"}, {"save", "overwrite-save"}};
  for (const auto& c : cases) {
    menu = Menu{};
    menu.HasCurrentData = true;
    Open(c.mode);
    ClickAt(TabX(2), kTabY);
    ClickAt(480, SlotY(2));
    ASSERT_TRUE(menu.Confirm) << c.mode;
    EXPECT_EQ(menu.Confirm->ID, c.id);
    ClickAt(660, 270);  // "no"
    EXPECT_FALSE(menu.Confirm) << c.mode;
    EXPECT_EQ(menu.Mode, c.mode);
    EXPECT_EQ(menu.CurrentPage, 2) << c.mode;
    EXPECT_TRUE(loads.empty()) << c.mode;
    EXPECT_TRUE(saves.empty()) << c.mode;
    // The next click on the page is taken as usual.
    ClickAt(480, SlotY(0));
    // Row 0 of page 2 is slot 2 * 5 + 0 + 1 = 11, which also shows that the page was kept.
    EXPECT_EQ(menu.GetHoveredSlot(), 11);
  }
  EXPECT_EQ(saves, std::vector<int>{11});
}

TEST_F(MenuState, ArrowKeysOnTheSettingsPageChangeTheRowUnderThePointer) {
  Open("settings");
  Key(engine::Key::ArrowDown);  // moves the pad row, which the keyboard does not use
  EXPECT_EQ(menu.cursorY, 1);
  // The pointer is on row 3 and the pad row is row 2, so a change to the resolution would mean the
  // wrong one was used.
  Move(kRightArrowX, SlotY(2));
  sounds.clear();
  Key(engine::Key::ArrowRight);
  EXPECT_EQ(settings::Current().MusicVolume, 6);
  EXPECT_EQ(settings::Current().WindowedResolution, "1920x1080");
  EXPECT_EQ(sounds, Strings{"select"});
  // Off every arrow the change finds no row, but still sounds.
  Move(540, SlotY(1));
  sounds.clear();
  Key(engine::Key::ArrowLeft);
  EXPECT_EQ(settings::Current().MusicVolume, 6);
  EXPECT_EQ(settings::Current().WindowedResolution, "1920x1080");
  EXPECT_FALSE(settings::Current().Fullscreen);
  EXPECT_EQ(sounds, Strings{"select"});
}

}  // namespace
