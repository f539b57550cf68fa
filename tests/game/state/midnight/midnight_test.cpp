#include "game/state/midnight/midnight.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "midnight_access.hpp"
#include "phone_fixture.hpp"

namespace {

namespace sm = game::state::midnight;
using Access = sm::MidnightTestAccess;
using phonetest::Idle;
using phonetest::KeyHeld;
using phonetest::PointerAt;

class MidnightTest : public phonetest::PhoneTest {
 protected:
  // A key pressed on one tick and let go on the next.
  void Press(sm::Midnight& m, engine::Key k) {
    Tick(m, KeyHeld(k));
    Tick(m, Idle());
  }
  // A screen of some application with three footers.
  static sm::Level Screen(const sm::Mode& mode, const std::string& id, std::vector<sm::Footer> footers) {
    sm::Level l;
    l.Mode = mode;
    l.ID = id;
    l.Footers = std::move(footers);
    return l;
  }
  // An article of 14 rows with a link on the first and on the last; ten
  // rows show at a time.
  static sm::Level LinksAtBothEnds() {
    auto page = game::layout::midnight::page::NewArticle();
    page->AddRow(0, {game::layout::midnight::page::TextCompound{"top", {"link"}, 0}});
    for (int i = 0; i < 12; i++) page->AddRow(0, {game::layout::midnight::page::TextCompound{"x", {}, 0}});
    page->AddRow(0, {game::layout::midnight::page::TextCompound{"low", {"link"}, 0}});
    sm::Level l = Screen("news", "", {{}, {}, {}});
    l.Page = page;
    return l;
  }
};

TEST_F(MidnightTest, NextDayByDayAndOwnedObjects) {
  struct Case {
    std::string day;
    std::vector<game::savedata::ObjectMapKey> owned;
    game::script::GoTo want;
  };
  const std::vector<Case> cases = {
      {"1", {}, {"day", "2", ""}},
      {"2", {}, {"day", "3", ""}},
      {"3", {}, {"basic", "chapter2", ""}},
      {"4", {}, {"day", "5", ""}},
      {"5", {}, {"day", "6", ""}},
      {"6", {}, {"basic", "chapter3", ""}},
      {"7", {}, {"basic", "ending_g", ""}},
      {"7", {{"horagai", "g"}, {"handmirror", "atonement"}}, {"basic", "ending_g", ""}},
      {"7", {{"horagai", "p"}}, {"basic", "ending_p", ""}},
      {"7", {{"horagai", "p"}, {"handmirror", "atonement"}}, {"basic", "ending_p", ""}},
  };
  for (const auto& c : cases) {
    record = {};
    for (const auto& k : c.owned) record.ObjectMap[k] = 1;
    sm::Midnight m;
    LoadPhone(m, c.day);
    ASSERT_TRUE(m.goToNextDay());
    ASSERT_TRUE(Access::destination(m).has_value());
    EXPECT_EQ(*Access::destination(m), c.want) << c.day << " " << c.owned.size();
  }
  // Owned only in another playthrough does not count.
  record = {};
  auto g = game::savedata::global::Get();
  g.ObjectMap["horagai_p"] = true;
  game::savedata::global::Set(g);
  sm::Midnight m;
  LoadPhone(m, "7");
  ASSERT_TRUE(m.goToNextDay());
  EXPECT_EQ(Access::destination(m)->ID, "ending_g");
}

TEST_F(MidnightTest, NextDayOfANonNumberIsAnErrorWithoutDestination) {
  sm::Midnight m;
  m.ID = "x";
  sm::Level home;
  home.Mode = sm::ModeMenu;
  m.Hierarchy.push(home);
  EXPECT_FALSE(m.goToNextDay());
  EXPECT_FALSE(m.HasDestination());
}

TEST_F(MidnightTest, AllowedApplicationsAndBadges) {
  struct Case {
    const char* name;
    std::string day;
    std::function<void(sm::Midnight&)> setup;
    std::map<sm::Mode, sm::ModeInfo> want;  // only the entries checked
  };
  auto readAll = [](sm::Midnight& m) {
    for (const auto& mail : m.ReceivedMails) (*m.ReadMails)[mail.ID] = true;
    for (const auto& n : m.Newses) (*m.ReadNews)[n.ID] = true;
    for (const auto& s : m.NovelSections) {
      for (const auto& p : s.Pages) (*m.ReadNovelPages)[p.ID] = true;
    }
  };
  const std::vector<Case> cases = {
      {"day 1", "1", nullptr,
       {{"mail", {false, true}}, {"call", {false, false}}, {"news", {true, true}}, {"rodov", {true, true}},
        {"rovezo", {true, true}}, {"dictionary", {true, false}}, {"save", {true, false}}, {"load", {true, false}},
        {"next", {true, false}}}},
      {"day 4 all read", "4", readAll,
       {{"mail", {true, false}}, {"news", {true, false}}, {"rodov", {true, false}}, {"call", {false, false}}}},
      {"day 7 all read, sent box and outgoing calls not", "7", readAll,
       {{"mail", {true, true}}, {"call", {true, true}}}},
      {"day 7 sent box and outgoing calls read", "7",
       [&](sm::Midnight& m) {
         readAll(m);
         Access::readSentMail(m) = true;
         Access::readOutgoingCall(m) = true;
       },
       {{"mail", {true, false}}, {"call", {true, false}}}},
      {"minigame: no attempt left today", "2",
       [](sm::Midnight& m) { m.RovezoStats = {0, 0, "2", false}; }, {{"rovezo", {true, false}}}},
      {"minigame: lives of another day", "2",
       [](sm::Midnight& m) { m.RovezoStats = {0, 0, "1", false}; }, {{"rovezo", {true, true}}}},
      {"minigame: cleared", "2", [](sm::Midnight& m) { m.RovezoStats = {0, 3, "2", true}; },
       {{"rovezo", {true, false}}}},
      {"dictionary: owned and unread", "2",
       [](sm::Midnight& m) { (*Access::localObjectMap(m))[{"jewelrybox", "b"}] = 1; },
       {{"dictionary", {true, true}}}},
      {"dictionary: owned and read", "2",
       [](sm::Midnight& m) {
         (*Access::localObjectMap(m))[{"jewelrybox", "b"}] = 1;
         (*m.ReadObjects)["jewelrybox"] = true;
       },
       {{"dictionary", {true, false}}}},
      {"dictionary: a count of 0 is not owned", "2",
       [](sm::Midnight& m) { (*Access::localObjectMap(m))[{"camera", ""}] = 0; }, {{"dictionary", {true, false}}}},
  };
  for (const auto& c : cases) {
    record = {};
    sm::Midnight m;
    LoadPhone(m, c.day);
    if (c.setup) c.setup(m);
    m.refreshModeInfoMap();
    EXPECT_EQ(m.ModeInfoMap.size(), 9u);
    for (const auto& [mode, info] : c.want) {
      EXPECT_EQ(m.ModeInfoMap[mode], info) << c.name << ": " << mode;
    }
  }
}

TEST_F(MidnightTest, LoadSharesTheRecordsMapsAndSaveWritesTheFlags) {
  record.ReadMails.SetNull();
  record.ObjectMap[{"handmirror", "g"}] = 1;
  auto g = game::savedata::global::Get();
  g.ObjectMap["handmirror_suicide"] = true;
  game::savedata::global::Set(g);
  record.Rovezo = {120, 2, "3", false};
  sm::Midnight m;
  LoadPhone(m, "2");
  EXPECT_FALSE(record.ReadMails.IsNull());
  EXPECT_EQ(m.ReadMails, &record.ReadMails);
  EXPECT_EQ(m.RovezoStats, record.Rovezo);
  // The first variant in table order owned here or ever.
  EXPECT_EQ(Access::prior(m).at("handmirror"), "suicide");
  EXPECT_EQ(m.Hierarchy.size(), 1u);
  EXPECT_EQ(m.ZadAction.GetState(), "idle");
  EXPECT_EQ(m.FadeTick.GetState(), "in");
  EXPECT_TRUE(m.MenuWindow.HasCurrentData);

  // A second load changes nothing.
  m.Hierarchy.push(Screen("news", "", {}));
  ASSERT_TRUE(m.Load(record));
  EXPECT_EQ(m.Hierarchy.size(), 2u);

  (*m.ReadNews)["n2"] = true;
  m.RovezoStats.HighScore = 300;
  Access::readSentMail(m) = true;
  game::savedata::Data other;
  m.Save(other);
  EXPECT_TRUE(other.ReadNews.at("n2"));
  EXPECT_TRUE(other.ReadSentMail);
  EXPECT_EQ(other.Rovezo.HighScore, 300);
  EXPECT_TRUE(record.ReadNews.at("n2"));  // the live record's own map
}

TEST_F(MidnightTest, EmptyIDFailsTheLoad) {
  sm::Midnight m;
  auto r = m.Load(record);
  EXPECT_FALSE(r);
  EXPECT_FALSE(m.IsLoaded);
  EXPECT_TRUE(m.Hierarchy.empty());
}

TEST_F(MidnightTest, AvatarTimeline) {
  sm::Midnight m;
  LoadPhone(m, "2");
  // Pointer away from the grid and the navigation entries.
  const auto away = PointerAt(100, 300);
  auto at = [&](int ticks) {
    for (int i = 0; i < ticks; i++) Tick(m, away);
  };
  at(449);
  EXPECT_EQ(m.ZadAction.GetState(), "idle");
  at(1);
  EXPECT_EQ(m.ZadAction.GetState(), "sleep");
  at(500);
  EXPECT_EQ(m.ZadAction.GetState(), "sleep");

  // A move wakes it; ten quiet ticks later it is idle again.
  Tick(m, KeyHeld(engine::Key::ArrowRight, away));
  EXPECT_EQ(m.ZadAction.GetState(), "right");
  at(9);
  EXPECT_EQ(m.ZadAction.GetState(), "right");
  at(1);
  EXPECT_EQ(m.ZadAction.GetState(), "idle");

  // Refused mail on day 2 while asleep: the stop plays, the refusal page
  // shows from tick 1 and leaves at 9, idle (not asleep) at 39.
  at(450);
  ASSERT_EQ(m.ZadAction.GetState(), "sleep");
  Press(m, engine::Key::ArrowLeft);  // back to the mail icon
  ASSERT_EQ(m.currentLevel().CursorX, 0);
  ASSERT_EQ(m.currentLevel().CursorY, 0);
  Tick(m, KeyHeld(engine::Key::Z, away));
  Tick(m, away);  // released: submitted
  EXPECT_EQ(m.ZadAction.GetState(), "stop");
  ASSERT_EQ(m.Hierarchy.size(), 2u);
  EXPECT_EQ(m.currentLevel().Mode, "mail");
  EXPECT_EQ(m.currentLevel().ID, "");
  at(1);
  EXPECT_EQ(m.currentLevel().ID, "stop");
  EXPECT_EQ(m.currentLevel().Title, "Loading...");
  ASSERT_NE(m.currentLevel().Page, nullptr);
  EXPECT_EQ(m.currentLevel().Page->TotalLineCount(), 5);
  at(7);
  EXPECT_EQ(m.Hierarchy.size(), 2u);
  at(1);
  EXPECT_EQ(m.Hierarchy.size(), 1u);
  EXPECT_EQ(m.currentLevel().CursorX, 0);
  at(29);
  EXPECT_EQ(m.ZadAction.GetState(), "stop");
  at(1);
  EXPECT_EQ(m.ZadAction.GetState(), "idle");
}

TEST_F(MidnightTest, HomeGridStopsAtItsEdgesAndThePointerSelects) {
  sm::Midnight m;
  LoadPhone(m, "2");
  for (int i = 0; i < 3; i++) Press(m, engine::Key::ArrowLeft);
  for (int i = 0; i < 3; i++) Press(m, engine::Key::ArrowUp);
  EXPECT_EQ(m.currentLevel().CursorX, 0);
  EXPECT_EQ(m.currentLevel().CursorY, 0);
  EXPECT_EQ(m.FXTick.GetState(), "");
  for (int i = 0; i < 3; i++) Press(m, engine::Key::ArrowDown);
  EXPECT_EQ(m.currentLevel().CursorY, 2);
  EXPECT_EQ(m.FXTick.GetState(), "cellphone_normal");
  // The middle icon (row 1, column 1) under the pointer, no click.
  Tick(m, PointerAt(320, 140));
  EXPECT_EQ(m.currentLevel().CursorX, 1);
  EXPECT_EQ(m.currentLevel().CursorY, 1);
  EXPECT_EQ(m.ZadAction.GetState(), "right");  // column grew first
  // A release anywhere but the navigation entries opens the selected icon.
  Tick(m, PointerAt(100, 300, true));
  Tick(m, PointerAt(100, 300, false));
  ASSERT_EQ(m.Hierarchy.size(), 2u);
  EXPECT_EQ(m.currentLevel().Mode, "rovezo");
  EXPECT_EQ(m.FXTick.GetState(), "cellphone_submit");
  EXPECT_EQ(m.ZadAction.GetState(), "footer_2");
}

TEST_F(MidnightTest, SaveAndLoadIconsOpenTheSystemMenu) {
  for (const auto& [column, mode] : std::vector<std::pair<int, std::string>>{{0, "save"}, {1, "load"}}) {
    sm::Midnight m;
    LoadPhone(m, "1");
    m.currentLevel().CursorY = 2;
    m.currentLevel().CursorX = column;
    Tick(m, KeyHeld(engine::Key::Z, PointerAt(100, 300)));
    Tick(m, PointerAt(100, 300));
    EXPECT_EQ(m.MenuWindow.Mode, mode);
    EXPECT_EQ(m.Hierarchy.size(), 1u);
  }
}

TEST_F(MidnightTest, FootersGoBackPushAndIgnoreWhatIsNotThere) {
  sm::Midnight m;
  LoadPhone(m, "4");
  const auto away = PointerAt(100, 300);
  sm::Footer back{"Return", {}, true, false};
  sm::Footer toIndex{"Return", Screen("news", "", {}), true, false};
  sm::Footer toMissing{"Return", Screen("call", "nowhere", {}), true, false};
  sm::Footer open{"Select", Screen("news", "n3", {}), false, false};
  sm::Footer none{};

  struct Case {
    const char* name;
    std::vector<sm::Level> stack;  // above the home screen
    engine::RawInput input;
    std::vector<std::string> want;  // IDs of the screens above home afterwards
    std::string zad;
    std::string fx = "";  // the sound asked for
  };
  auto digit = [&](engine::Key k) { return KeyHeld(k, away); };
  const std::vector<Case> cases = {
      {"back one", {Screen("news", "", {none, none, back}), Screen("news", "a", {none, none, back})},
       digit(engine::Key::Digit3), {""}, "footer_3", "cellphone_back"},
      {"back to the link", {Screen("news", "", {}), Screen("news", "a", {}), Screen("news", "b", {none, none, toIndex})},
       digit(engine::Key::Digit3), {""}, "footer_3", "cellphone_back"},
      {"back to a screen not on the stack", {Screen("news", "", {}), Screen("news", "a", {none, none, toMissing})},
       digit(engine::Key::Digit3), {}, "footer_3", "cellphone_back"},
      {"push a copy of the link", {Screen("news", "", {none, open, back})}, digit(engine::Key::Digit2), {"", "n3"},
       "footer_2", "cellphone_submit"},
      {"a click in the display is footer 1", {Screen("news", "", {none, open, back})}, PointerAt(300, 100, false),
       {"", "n3"}, "footer_2", "cellphone_submit"},
      {"no label does nothing", {Screen("news", "", {none, none, back})}, digit(engine::Key::Digit1), {""}, "footer_1"},
      {"a footer past the count", {Screen("news", "", {back})}, digit(engine::Key::Digit3), {""}, "idle"},
      {"back on the home screen's own footers", {}, digit(engine::Key::Digit3), {}, "idle"},
  };
  for (const auto& c : cases) {
    m.Hierarchy.resize(1);
    for (const auto& l : c.stack) m.Hierarchy.push(l);
    m.ZadAction.Change("idle");
    m.FXTick.Change("");
    // A click is a press then a release; keys count on the press tick.
    engine::RawInput pressed = c.input;
    if (c.input.cursor_x == 600) pressed.mouse[0] = true;  // the display click
    Step(pressed, [&] { m.handleDisplayInput(); });
    engine::RawInput released = c.input;
    released.keys = {};
    released.mouse = {};
    Step(released, [&] { m.handleDisplayInput(); });
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < m.Hierarchy.size(); i++) ids.push_back(m.Hierarchy[i].ID);
    EXPECT_EQ(ids, c.want) << c.name;
    EXPECT_EQ(m.ZadAction.GetState(), c.zad) << c.name;
    EXPECT_EQ(m.FXTick.GetState(), c.fx) << c.name;
  }
}

TEST_F(MidnightTest, DisplayInputMovesThePageAndPicksTheSound) {
  sm::Midnight m;
  LoadPhone(m, "4");
  m.Hierarchy.push(LinksAtBothEnds());
  const auto away = PointerAt(100, 300);
  Step(KeyHeld(engine::Key::ArrowDown, away), [&] { m.handleDisplayInput(); });
  EXPECT_EQ(m.currentLevel().ScrollOffset, 1);
  EXPECT_EQ(m.FXTick.GetState(), "cellphone_scroll");
  EXPECT_EQ(m.ZadAction.GetState(), "down");
  // Scroll and selection in one tick: the selection's sound wins.
  m.currentLevel().ScrollOffset = 3;
  Step(away, [&] { m.handleDisplayInput(); });
  Step(KeyHeld(engine::Key::ArrowDown, away), [&] { m.handleDisplayInput(); });
  EXPECT_EQ(m.currentLevel().ScrollOffset, 4);
  EXPECT_EQ(m.currentLevel().CursorY, 1);
  EXPECT_EQ(m.FXTick.GetState(), "cellphone_normal");
  // During a refusal the display ignores input.
  m.ZadAction.Change("stop");
  Step(away, [&] { m.handleDisplayInput(); });
  Step(KeyHeld(engine::Key::ArrowUp, away), [&] { m.handleDisplayInput(); });
  EXPECT_EQ(m.currentLevel().ScrollOffset, 4);
}

// Zad looks the way the selection or the page moves: up when either moves
// up, down when either moves down, and stays put when nothing moves.
TEST_F(MidnightTest, ZadLooksTheWayThePageMoves) {
  sm::Midnight m;
  LoadPhone(m, "4");
  m.Hierarchy.push(LinksAtBothEnds());
  struct Case {
    std::string name;
    int scroll, cursor;  // before the key
    engine::Key key;
    int wantScroll, wantCursor;
    std::string zad;
  };
  const std::vector<Case> cases = {
      {"the selection moves up", 0, 1, engine::Key::ArrowUp, 0, 0, "up"},
      {"the page scrolls up", 4, 1, engine::Key::ArrowUp, 3, 1, "up"},
      {"the selection moves down", 4, 0, engine::Key::ArrowDown, 4, 1, "down"},
      {"the page scrolls down", 0, 0, engine::Key::ArrowDown, 1, 0, "down"},
      {"nothing moves", 0, 0, engine::Key::ArrowUp, 0, 0, "idle"},
  };
  const auto away = PointerAt(100, 300);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.currentLevel().ScrollOffset = c.scroll;
    m.currentLevel().CursorY = c.cursor;
    m.ZadAction.Change("idle");
    Step(away, [&] { m.handleDisplayInput(); });
    Step(KeyHeld(c.key, away), [&] { m.handleDisplayInput(); });
    ASSERT_EQ(m.currentLevel().ScrollOffset, c.wantScroll);
    ASSERT_EQ(m.currentLevel().CursorY, c.wantCursor);
    EXPECT_EQ(m.ZadAction.GetState(), c.zad);
  }
}

// On the home screen too: the icon cursor's row moving up or down turns Zad
// that way.
TEST_F(MidnightTest, ZadLooksTheWayTheHomeCursorMoves) {
  sm::Midnight m;
  LoadPhone(m, "2");
  Tick(m);
  struct Case {
    int row;  // before the key
    engine::Key key;
    std::string zad;
  };
  for (const auto& c : std::vector<Case>{{1, engine::Key::ArrowUp, "up"}, {1, engine::Key::ArrowDown, "down"}}) {
    m.currentLevel().CursorX = 1;
    m.currentLevel().CursorY = c.row;
    m.ZadAction.Change("idle");
    Press(m, c.key);
    EXPECT_EQ(m.currentLevel().CursorY, c.row + (c.zad == "up" ? -1 : 1));
    EXPECT_EQ(m.ZadAction.GetState(), c.zad) << c.zad;
  }
}

TEST_F(MidnightTest, NavigationEntriesAndTheQuit) {
  sm::Midnight m;
  LoadPhone(m, "2");
  struct Case {
    double x;
    int nav;
  };
  // Edges in phone units; x 610 belongs to quit.
  for (const auto& c : std::vector<Case>{{586, 0}, {609.5, 0}, {610, 1}, {634, 1}, {635, -1}, {585, -1}}) {
    Tick(m, PointerAt(c.x, 10));
    EXPECT_EQ(m.HoveredNav, c.nav) << c.x;
  }
  // While on an entry the home screen ignores keys.
  Tick(m, KeyHeld(engine::Key::ArrowDown, PointerAt(620, 10)));
  EXPECT_EQ(m.currentLevel().CursorY, 0);
  // Quit: the question, "yes", and the phone leaves for the title at once.
  Tick(m, PointerAt(620, 10, true));
  Tick(m, PointerAt(620, 10, false));
  ASSERT_TRUE(m.ExitConfirm.has_value());
  EXPECT_EQ(m.ExitConfirm->ID, "exit");
  m.ExitConfirm->Value = "yes";
  Tick(m, PointerAt(10, 10));
  EXPECT_FALSE(m.ExitConfirm.has_value());
  EXPECT_FALSE(m.Destination().has_value());
  Tick(m, PointerAt(10, 10));
  ASSERT_TRUE(m.Destination().has_value());
  EXPECT_EQ(*m.Destination(), (game::script::GoTo{"title", "", ""}));
}

TEST_F(MidnightTest, OnceLeavingNavigationAndSettingsAreIgnored) {
  sm::Midnight m;
  LoadPhone(m, "2");
  ASSERT_TRUE(m.goToNextDay());
  for (int i = 0; i < 3; i++) {
    Tick(m, PointerAt(600, 10, true));
    Tick(m, PointerAt(600, 10, false));
  }
  EXPECT_EQ(m.HoveredNav, sm::NAV_NONE);
  EXPECT_TRUE(m.MenuWindow.Mode.empty());
  EXPECT_EQ(m.FadeTick.GetState(), "out");
  int ticks = 0;
  while (!m.Destination() && ticks < 200) {
    Tick(m, PointerAt(600, 10, ticks % 2 == 0));
    ++ticks;
  }
  EXPECT_EQ(ticks, 150 - 6 + 1);  // six ticks of "out" were spent above
  EXPECT_EQ(m.Destination()->ID, "3");
}

TEST_F(MidnightTest, SettingsPagePausesTheFadeOut) {
  sm::Midnight m;
  LoadPhone(m, "2");
  // Before leaving: the fade-in and the avatar wait while the page is open.
  m.MenuWindow.Mode = "settings";
  Tick(m);
  Tick(m);
  EXPECT_EQ(m.FadeTick.Elapsed(), 0);
  EXPECT_EQ(m.ZadAction.Elapsed(), 0);
  m.MenuWindow.Mode.clear();

  // While leaving: ten ticks into the fade-out the page opens for forty
  // ticks; the fade-out holds, so the phone leaves forty ticks later.
  ASSERT_TRUE(m.goToNextDay());
  int ticks = 0;
  for (; ticks < 11; ticks++) Tick(m);
  ASSERT_EQ(m.FadeTick.GetState(), "out");
  const auto at = m.FadeTick.Elapsed();
  EXPECT_EQ(at, 10);
  m.MenuWindow.Mode = "settings";
  for (int i = 0; i < 40; i++, ticks++) {
    Tick(m);
    ASSERT_EQ(m.FadeTick.Elapsed(), at) << i;
    ASSERT_FALSE(m.Destination().has_value()) << i;
  }
  m.MenuWindow.Mode.clear();
  while (!m.Destination() && ticks < 400) {
    Tick(m);
    ++ticks;
  }
  EXPECT_EQ(ticks, 1 + 150 + 40);
}

TEST_F(MidnightTest, MailOpensFromDayFourAndCallsFromDaySeven) {
  for (int day = 1; day <= 7; day++) {
    record = {};
    sm::Midnight m;
    LoadPhone(m, std::to_string(day));
    EXPECT_EQ(m.ModeInfoMap.at("mail").IsAllowed, day >= 4) << "day " << day;
    EXPECT_EQ(m.ModeInfoMap.at("call").IsAllowed, day >= 7) << "day " << day;
    for (const char* always : {"rodov", "news", "rovezo", "dictionary", "save", "load", "next"}) {
      EXPECT_TRUE(m.ModeInfoMap.at(always).IsAllowed) << always << " day " << day;
    }
    // Choosing the mail icon opens it or shows the refusal.
    Press(m, engine::Key::Z);
    ASSERT_EQ(m.Hierarchy.size(), 2u) << "day " << day;
    EXPECT_EQ(m.ShouldZadStop(), day < 4) << "day " << day;
    Tick(m);
    EXPECT_EQ(m.currentLevel().ID, day < 4 ? "stop" : "") << "day " << day;
  }
}

// The phone played with a pad alone: the pad's cross moves the home grid,
// A opens an icon and a page's middle footer, X is the left footer, B the
// back footer; the right stick walks the two entries at the top and B
// leaves them. The pointer rests over the mail icon (and over the second
// line of a page) all along: while the pad is in use it selects nothing.
TEST_F(MidnightTest, APadDrivesThePhone) {
  constexpr int A = 0, B = 1, X = 2, DOWN = 13, RIGHT = 15;
  sm::Midnight m;
  LoadPhone(m, "4");
  auto input = [](int button, bool held, double stick = 0) {
    engine::RawInput r = phonetest::PadButton(button, held);
    r.cursor_x = 272 * 2;
    r.cursor_y = 90 * 2;
    r.gamepads[0].axes[2] = stick;
    return r;
  };
  auto pad = [&](int button) {
    Tick(m, input(button, true));
    Tick(m, input(button, false));
  };
  auto stick = [&](double x) {
    Tick(m, input(A, false, x));
    Tick(m, input(A, false, x));
    Tick(m, input(A, false, 0));
  };
  Tick(m, input(A, false));
  ASSERT_FALSE(game::util::input::UsingGamepad());
  // Down once, right twice: the dictionary (row 1, column 2).
  pad(DOWN);
  pad(RIGHT);
  pad(RIGHT);
  EXPECT_TRUE(game::util::input::UsingGamepad());
  EXPECT_EQ(m.currentLevel().CursorY, 1);
  EXPECT_EQ(m.currentLevel().CursorX, 2);
  EXPECT_EQ(m.ZadAction.GetState(), "right");
  pad(A);
  ASSERT_EQ(m.Hierarchy.size(), 2u);
  EXPECT_EQ(m.currentLevel().Mode, "dictionary");
  Tick(m, input(A, false));  // builds the index
  pad(X);                    // footer 0: the global dictionary
  EXPECT_EQ(m.currentLevel().ID, "global-index");
  EXPECT_EQ(m.ZadAction.GetState(), "footer_1");
  Tick(m, input(A, false));
  pad(A);  // footer 1: the page of the object under the cursor, not the pointer
  EXPECT_EQ(m.currentLevel().ID, "global_0_0");
  EXPECT_EQ(m.ZadAction.GetState(), "footer_2");
  Tick(m, input(A, false));
  pad(B);  // footer 2: back to the global index
  EXPECT_EQ(m.currentLevel().ID, "global-index");
  EXPECT_EQ(m.ZadAction.GetState(), "footer_3");
  Tick(m, input(A, false));
  pad(B);  // the global index's back goes home
  ASSERT_EQ(m.Hierarchy.size(), 1u);
  EXPECT_EQ(m.currentLevel().CursorX, 2);
  EXPECT_EQ(m.currentLevel().CursorY, 1);

  // The right stick: onto settings and on to quit in one go, then left.
  stick(1);
  EXPECT_EQ(m.HoveredNav, 1);
  stick(-1);
  EXPECT_EQ(m.HoveredNav, 0);
  // While on an entry the grid ignores the pad's cross.
  pad(DOWN);
  EXPECT_EQ(m.currentLevel().CursorY, 1);
  pad(B);
  EXPECT_EQ(m.HoveredNav, sm::NAV_NONE);
  pad(DOWN);
  EXPECT_EQ(m.currentLevel().CursorY, 2);
  // A on the settings entry opens the settings page.
  stick(1);
  stick(-1);
  ASSERT_EQ(m.HoveredNav, 0);
  pad(A);
  EXPECT_EQ(m.MenuWindow.Mode, "settings");
}

// B that takes the pad off the entries at the top does only that: the
// screen beneath stays (it went back a screen too), and the next B is the
// screen's own back again.
TEST_F(MidnightTest, BLeavingTheEntriesIsNotTheScreensBack) {
  constexpr int A = 0, B = 1, DOWN = 13, RIGHT = 15;
  sm::Midnight m;
  LoadPhone(m, "4");
  auto input = [](int button, bool held, double stick = 0) {
    engine::RawInput r = phonetest::PadButton(button, held);
    r.gamepads[0].axes[2] = stick;
    return r;
  };
  auto pad = [&](int button) {
    Tick(m, input(button, true));
    Tick(m, input(button, false));
  };
  Tick(m, input(A, false));
  pad(DOWN);
  pad(A);  // the news
  ASSERT_EQ(m.Hierarchy.size(), 2u);
  ASSERT_EQ(m.currentLevel().Mode, "news");
  Tick(m, input(A, false));  // builds the index
  auto ontoEntries = [&] {
    Tick(m, input(A, false, 1));
    Tick(m, input(A, false, 1));
    Tick(m, input(A, false, 0));
    ASSERT_NE(m.HoveredNav, sm::NAV_NONE);
  };
  ontoEntries();
  pad(B);
  EXPECT_EQ(m.HoveredNav, sm::NAV_NONE);
  ASSERT_EQ(m.Hierarchy.size(), 2u);
  // Off the entries, the screen takes the pad again.
  Tick(m, input(A, false));
  pad(A);  // the first article
  ASSERT_EQ(m.Hierarchy.size(), 3u);
  Tick(m, input(A, false));
  const std::string article = m.currentLevel().ID;
  ontoEntries();
  pad(B);
  EXPECT_EQ(m.HoveredNav, sm::NAV_NONE);
  ASSERT_EQ(m.Hierarchy.size(), 3u);
  EXPECT_EQ(m.currentLevel().ID, article);
  pad(B);
  EXPECT_EQ(m.Hierarchy.size(), 2u);
  EXPECT_EQ(m.currentLevel().Mode, "news");

  // Nor does it start the minigame afresh.
  pad(B);
  ASSERT_EQ(m.Hierarchy.size(), 1u);
  pad(RIGHT);
  pad(A);
  ASSERT_EQ(m.currentLevel().Mode, "rovezo");
  Tick(m, input(A, false));
  const auto* game = m.Rovezo.get();
  ASSERT_NE(game, nullptr);
  ontoEntries();
  pad(B);
  EXPECT_EQ(m.currentLevel().Mode, "rovezo");
  EXPECT_EQ(m.Rovezo.get(), game);
  pad(B);
  EXPECT_EQ(m.Hierarchy.size(), 1u);
}

TEST_F(MidnightTest, TablesFollowTheDay) {
  struct Case {
    std::string day;
    std::size_t mails, calls, news, sections;
  };
  for (const auto& c : std::vector<Case>{{"1", 1, 1, 1, 1}, {"4", 4, 2, 1, 3}, {"7", 7, 3, 1, 4}, {"6", 6, 2, 1, 3}}) {
    record = {};
    sm::Midnight m;
    LoadPhone(m, c.day);
    EXPECT_EQ(m.ReceivedMails.size(), c.mails) << c.day;
    EXPECT_EQ(m.IncomingCalls.size(), c.calls) << c.day;
    EXPECT_EQ(m.Newses.size(), c.news) << c.day;
    EXPECT_EQ(m.NovelSections.size(), c.sections) << c.day;
  }
  // Day 7 offers the section of this playthrough's route; page IDs count
  // every row.
  record = {};
  record.ObjectMap[{"horagai", "p"}] = 1;
  sm::Midnight p;
  LoadPhone(p, "7");
  ASSERT_FALSE(p.NovelSections.empty());
  EXPECT_EQ(p.NovelSections.back().ID, "7p");
  EXPECT_EQ(p.NovelSections.back().Pages.at(0).ID, 20);
  EXPECT_EQ(p.NovelSections.back().From, 7);
}

TEST_F(MidnightTest, TableTimes) {
  struct Case {
    const char* text;
    bool ok;
    int hour;
  };
  for (const auto& c : std::vector<Case>{{"2008/10/05 9:12", true, 9},
                                          {"2008/10/05 22:13", true, 22},
                                          {"2008/10/05 24:00", false, 0},
                                          {"2008-10-05 9:12", false, 0},
                                          {"2008/10/05 9:2", false, 0},
                                          // Dates that do not exist are refused, not carried over.
                                          {"2008/02/30 9:00", false, 0},
                                          {"2008/04/31 9:00", false, 0},
                                          {"2007/02/29 9:00", false, 0},
                                          {"1900/02/29 9:00", false, 0},
                                          {"2008/02/29 9:00", true, 9},
                                          {"2000/02/29 9:00", true, 9},
                                          {"2008/12/31 23:59", true, 23},
                                          {"2008/09/30 7:00", true, 7},
                                          {"2008/10/05 -1:05", false, 0},
                                          {"2008/10/05 9:-5", false, 0},
                                          {"", false, 0}}) {
    auto t = sm::ParseTableTime(c.text);
    EXPECT_EQ(bool(t), c.ok) << c.text;
    if (t) {
      // The date stays as written.
      const auto civil = game::util::ToCivil(*t);
      EXPECT_EQ(civil.Hour, c.hour) << c.text;
      EXPECT_EQ(fmt::format("{:04}/{:02}/{:02}", civil.Year, civil.Month, civil.Day), std::string(c.text).substr(0, 10));
    }
  }
}

}  // namespace

namespace {

// While the minigame is on top the phone leaves the music to it: a fade the
// minigame began goes on; back on another screen the phone's own track
// returns.
TEST_F(MidnightTest, TheMinigameKeepsItsOwnMusic) {
  sm::Midnight m;
  LoadPhone(m, "2");
  auto& player = game::resource::CurrentMusicPlayer;
  Tick(m);
  ASSERT_EQ(player.CurrentMusicInfo().ID, "midnight");
  m.currentLevel().CursorY = 1;
  m.currentLevel().CursorX = 1;
  Press(m, engine::Key::Z);
  ASSERT_EQ(m.currentLevel().Mode, "rovezo");
  Tick(m);
  const auto own = player.CurrentMusicInfo();
  ASSERT_TRUE(player.IsPlaying());
  ASSERT_TRUE(player.Update());
  const double full = player.AudioPlayer().Volume();
  player.FadeOut();
  Tick(m);
  ASSERT_TRUE(player.Update());
  ASSERT_TRUE(player.Update());
  EXPECT_EQ(player.CurrentMusicInfo(), own);
  EXPECT_LT(player.AudioPlayer().Volume(), full) << "the fade went on";
  Press(m, engine::Key::Escape);
  ASSERT_EQ(m.Hierarchy.size(), 1u);
  Tick(m);
  EXPECT_EQ(player.CurrentMusicInfo().ID, "midnight");
}

}  // namespace

namespace {

// Every edge of the grid stops the cursor, without a sound or a reaction.
TEST_F(MidnightTest, TheGridsEdgesHold) {
  struct Case {
    int x, y;
    engine::Key key;
  };
  for (const auto& c : std::vector<Case>{{2, 0, engine::Key::ArrowRight},
                                         {2, 2, engine::Key::ArrowRight},
                                         {0, 1, engine::Key::ArrowLeft},
                                         {1, 0, engine::Key::ArrowUp},
                                         {1, 2, engine::Key::ArrowDown}}) {
    record = {};
    sm::Midnight m;
    LoadPhone(m, "5");
    m.currentLevel().CursorX = c.x;
    m.currentLevel().CursorY = c.y;
    Press(m, c.key);
    EXPECT_EQ(m.currentLevel().CursorX, c.x) << c.x << "," << c.y;
    EXPECT_EQ(m.currentLevel().CursorY, c.y) << c.x << "," << c.y;
    EXPECT_EQ(m.FXTick.GetState(), "") << c.x << "," << c.y;
    EXPECT_EQ(m.ZadAction.GetState(), "idle") << c.x << "," << c.y;
  }
}

}  // namespace

namespace {

// A click inside the display, edges left and top included, right and
// bottom excluded, chooses footer 1.
TEST_F(MidnightTest, TheDisplaysClickArea) {
  sm::Footer open{"Select", Screen("news", "n3", {}), false, false};
  struct Case {
    double x, y;
    bool opens;
  };
  for (const auto& c : std::vector<Case>{{245, 65, true},
                                         {386.5, 218.5, true},
                                         {387, 100, false},
                                         {244.5, 100, false},
                                         {300, 219, false},
                                         {300, 64.5, false}}) {
    sm::Midnight m;
    record = {};
    LoadPhone(m, "4");
    m.Hierarchy.push(Screen("news", "", {{}, open, {}}));
    Step(PointerAt(c.x, c.y, true), [&] { m.handleDisplayInput(); });
    Step(PointerAt(c.x, c.y, false), [&] { m.handleDisplayInput(); });
    EXPECT_EQ(m.currentLevel().ID == "n3", c.opens) << c.x << "," << c.y;
  }
}

}  // namespace

namespace {

// One unread entry anywhere in a list keeps its icon's badge, also when the
// last entry is read.
TEST_F(MidnightTest, AnyUnreadEntryKeepsTheBadge) {
  sm::Midnight m;
  LoadPhone(m, "5");
  sm::Mail a, b;
  a.ID = "a";
  b.ID = "b";
  m.ReceivedMails = {a, b};
  m.Newses = {{"n1", 5, "A", ""}, {"n2", 5, "B", ""}};
  m.NovelSections = {{"1", 1, "One", {{0, ""}, {1, ""}}}, {"2", 2, "Two", {{2, ""}}}};
  (*m.ReadMails)["b"] = true;
  (*m.ReadNews)["n2"] = true;
  (*m.ReadNovelPages)[1] = true;
  (*m.ReadNovelPages)[2] = true;
  m.refreshModeInfoMap();
  EXPECT_TRUE(m.ModeInfoMap.at("mail").HasBadge);
  EXPECT_TRUE(m.ModeInfoMap.at("news").HasBadge);
  EXPECT_TRUE(m.ModeInfoMap.at("rodov").HasBadge);
  (*m.ReadMails)["a"] = true;
  (*m.ReadNews)["n1"] = true;
  (*m.ReadNovelPages)[0] = true;
  m.refreshModeInfoMap();
  EXPECT_FALSE(m.ModeInfoMap.at("mail").HasBadge);
  EXPECT_FALSE(m.ModeInfoMap.at("news").HasBadge);
  EXPECT_FALSE(m.ModeInfoMap.at("rodov").HasBadge);
}

// Once "next" is chosen the home grid neither moves nor opens anything.
TEST_F(MidnightTest, OnceLeavingTheGridStaysStill) {
  sm::Midnight m;
  LoadPhone(m, "2");
  ASSERT_TRUE(m.goToNextDay());
  Press(m, engine::Key::ArrowRight);
  Press(m, engine::Key::ArrowDown);
  EXPECT_EQ(m.currentLevel().CursorX, 0);
  EXPECT_EQ(m.currentLevel().CursorY, 0);
  Press(m, engine::Key::Z);
  EXPECT_EQ(m.Hierarchy.size(), 1u);
  EXPECT_EQ(m.ZadAction.GetState(), "idle");
}

}  // namespace
