#include "game/drawer/midnight/midnight.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "game/drawer/midnight/rovezodrawer/rovezodrawer.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"
#include "game/util/animation.hpp"
#include "game/util/timefmt.hpp"
#include "../../state/midnight/phone_fixture.hpp"

namespace {

namespace dm = game::drawer::midnight;
namespace sm = game::state::midnight;

TEST(ScrollThumb, Arithmetic) {
  struct Case {
    int total, shown, offset;
    dm::Thumb want;
  };
  const std::vector<Case> cases = {
      {25, 10, 5, {28, 85}},   // 28.4 and 85.2, truncated
      {10, 10, 0, {0, 142}},   // everything shown
      {3, 10, 0, {0, 142}},    // fewer lines than the view
      {7, 4, 3, {60, 142}},
      {0, 4, 0, {0, 142}},     // no rows: the whole track
      {10, 10, -2, {0, 113}},  // a negative top counts as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dm::ScrollThumb(c.total, c.shown, c.offset), c.want) << c.total << " " << c.offset;
  }
}

TEST(FooterLabel, GamepadGlyphs) {
  struct Case {
    bool pad;
    std::string type;
    int position;
    std::string label, want;
  };
  const std::vector<Case> cases = {
      {true, "x", 1, "Select", "(A) Select"},  {true, "x", 0, "Prev", "(X) Prev"},
      {true, "ps", 2, "Return", "(◯) Return"}, {true, "ps", 0, "Prev", "(□) Prev"},
      {false, "ps", 2, "Return", "Return"},    {true, "", 1, "Select", "Select"},
      {true, "x", 1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dm::addGamepadButtonToFooterLabel(c.pad, c.type, c.position, c.label), c.want);
  }
}

class PhoneDrawerTest : public phonetest::PhoneTest {};

TEST_F(PhoneDrawerTest, StoryTimeAndWeekdayByDay) {
  struct Case {
    std::string day;
    int month, date, weekday;
  };
  for (const auto& c : std::vector<Case>{{"1", 10, 5, 0}, {"7", 10, 11, 6}}) {
    auto d = dm::NewMidnight(c.day);
    ASSERT_TRUE(d) << d.error().Message();
    const auto civil = game::util::ToCivil(d->StoryTime());
    EXPECT_EQ(civil.Month, c.month);
    EXPECT_EQ(civil.Day, c.date);
    EXPECT_EQ(civil.Weekday, c.weekday);
    EXPECT_GE(civil.Hour * 60 + civil.Minute, 22 * 60);
    EXPECT_LE(civil.Hour * 60 + civil.Minute, 23 * 60 + 29);
  }
}

TEST_F(PhoneDrawerTest, FirstFrameIsBlackAndAMissingSoundFailsTheUpdate) {
  sm::Midnight m;
  LoadPhone(m, "1");
  auto d = dm::NewMidnight("1");
  ASSERT_TRUE(d) << d.error().Message();
  Tick(m);
  ASSERT_TRUE(d->Update(m));
  engine::Image screen = engine::Image::New(1280, 720);
  d->Draw(screen);
  EXPECT_EQ(screen.At(640, 300), (engine::Color{0, 0, 0, 255}));

  m.FXTick.Change("no_such_sound");
  Tick(m);
  auto r = d->Update(m);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to update fx: failed to load fx: ", 0), 0u) << r.error().Message();
}

TEST_F(PhoneDrawerTest, AScreenWithoutAPageDrawsNoDisplayContent) {
  sm::Midnight m;
  LoadPhone(m, "1");
  auto d = dm::NewMidnight("1");
  ASSERT_TRUE(d);
  sm::Level l;
  l.Mode = "news";
  m.Hierarchy.push(l);
  for (int i = 0; i < 31; i++) Tick(m);
  m.currentLevel().Page = nullptr;  // the news application builds one; this screen has none
  ASSERT_TRUE(d->Update(m));
  engine::Image without = engine::Image::New(1280, 720);
  d->Draw(without);
  // With a page the scroll thumb is drawn on the track at x 390-393.
  auto page = game::layout::midnight::page::NewArticle();
  page->AddRow(0, {game::layout::midnight::page::TextCompound{"hello", {}, 0}});
  m.currentLevel().Page = page;
  ASSERT_TRUE(d->Update(m));
  engine::Image with = engine::Image::New(1280, 720);
  d->Draw(with);
  EXPECT_EQ(with.At(391 * 2, 100 * 2), (engine::Color{204, 222, 235, 255}));
  EXPECT_NE(without.At(391 * 2, 100 * 2), (engine::Color{204, 222, 235, 255}));
}

}  // namespace

namespace {

// A point of a picture (in its own pixels) inside a flat, opaque part of it
// where none of the other pictures cover anything, within [x0, x1) x [y0, y1).
std::optional<std::pair<int, int>> FlatPointOf(const engine::Image& img, const std::vector<engine::Image>& others,
                                               int x0, int y0, int x1, int y1) {
  const auto p = img.ReadPixels();
  std::vector<engine::Pixmap> o;
  for (const auto& other : others) o.push_back(other.ReadPixels());
  for (int y = y0 + 1; y < y1 - 1; y++) {
    for (int x = x0 + 1; x < x1 - 1; x++) {
      const auto c = p.At(x, y);
      bool flat = c.a == 255;
      for (int dy = -1; flat && dy <= 1; dy++) {
        for (int dx = -1; flat && dx <= 1; dx++) flat = p.At(x + dx, y + dy) == c;
      }
      for (const auto& q : o) {
        for (int dy = -1; flat && dy <= 1; dy++) {
          for (int dx = -1; flat && dx <= 1; dx++) flat = q.At(x + dx, y + dy).a == 0;
        }
      }
      if (flat) return std::make_pair(x, y);
    }
  }
  return std::nullopt;
}

engine::Image Load(const std::string& path) {
  auto img = game::util::LoadImage(path);
  EXPECT_TRUE(img) << path;
  return img ? *img : engine::Image();
}

engine::Image Frame(const dm::Midnight& d) {
  engine::Image screen = engine::Image::New(1280, 720);
  d.Draw(screen);
  return screen;
}

class PhoneDrawerPictures : public phonetest::PhoneTest {
 protected:
  // A phone of a day and its drawer, past the fade-in.
  void Start(const std::string& day) {
    LoadPhone(m, day);
    auto made = dm::NewMidnight(day);
    ASSERT_TRUE(made) << made.error().Message();
    d.emplace(std::move(*made));
    for (int i = 0; i < 31; i++) Step();
  }
  void Step(const engine::RawInput& in = phonetest::Idle()) {
    Tick(m, in);
    auto r = d->Update(m);
    ASSERT_TRUE(r) << r.error().Message();
  }
  sm::Midnight m;
  std::optional<dm::Midnight> d;
};

// Only the selected icon shows its cursor picture and plays its frames; the
// others rest on their first frame.
TEST_F(PhoneDrawerPictures, TheSelectedIconShowsItsCursorAndPlays) {
  Start("4");
  struct Cell {
    std::string mode;
    int row, column;
    std::pair<int, int> point;  // phone units
  };
  std::vector<Cell> cells;
  for (const auto& [mode, row, column] : std::vector<std::tuple<std::string, int, int>>{
           {"mail", 0, 0}, {"rodov", 0, 1}, {"rovezo", 1, 1}, {"next", 2, 2}}) {
    const auto cursor = Load("images/midnight/root/cursors/" + mode + ".png");
    const auto badge = Load("images/midnight/root/badges/" + mode + ".png");
    const auto icon = Load("images/midnight/root/icons/" + mode + "/" + mode + "_0000.png");
    // Inside the cell's box, above its label.
    auto at = FlatPointOf(cursor, {badge, icon}, 249 + 47 * column, 68 + 48 * row, 295 + 47 * column, 102 + 48 * row);
    ASSERT_TRUE(at) << mode;
    cells.push_back({mode, row, column, *at});
  }
  // Away from the first cell, which has played since the start.
  m.currentLevel().CursorY = 2;
  m.currentLevel().CursorX = 1;
  Step();
  for (const auto& selected : cells) {
    m.currentLevel().CursorY = selected.row;
    m.currentLevel().CursorX = selected.column;
    for (int i = 0; i < 13; i++) Step();
    const auto screen = Frame(*d);
    for (const auto& cell : cells) {
      const auto cursor = Load("images/midnight/root/cursors/" + cell.mode + ".png");
      const auto want = cursor.ReadPixels().At(cell.point.first, cell.point.second);
      const auto got = screen.At(cell.point.first * 2 + 1, cell.point.second * 2 + 1);
      EXPECT_EQ(got == want, &cell == &selected) << cell.mode << " with " << selected.mode << " selected";
      const auto& icon = d->RootIcons().at(cell.mode).icon;
      if (&cell == &selected) {
        EXPECT_EQ(icon.CurrentID(), 2) << cell.mode;  // 13 ticks of 6 per frame
      } else {
        EXPECT_EQ(icon.CurrentID(), 0) << cell.mode << " with " << selected.mode << " selected";
      }
    }
  }
}

// While the phone's menu or quit question is open over the minigame nothing
// of it moves on: not its stage, not the dead runner's frames, not the count
// to the death sound; closed, it goes on from where it stood.
TEST_F(PhoneDrawerPictures, TheMinigameStandsStillUnderThePhonesWindows) {
  namespace rs = game::state::midnight::rovezostate;
  struct Case {
    const char* name;
    std::function<void(sm::Midnight&)> open, close;
  };
  const std::vector<Case> cases = {
      {"settings page", [](sm::Midnight& p) { p.MenuWindow.Mode = "settings"; },
       [](sm::Midnight& p) { p.MenuWindow.Mode.clear(); }},
      {"quit question", [](sm::Midnight& p) { p.ExitConfirm = game::windowstate::confirmstate::New("exit"); },
       [](sm::Midnight& p) { p.ExitConfirm.reset(); }},
  };
  for (const auto& c : cases) {
    m = sm::Midnight{};
    d.reset();
    Start("2");
    m.currentLevel().CursorY = 1;
    m.currentLevel().CursorX = 1;
    Step(phonetest::KeyHeld(engine::Key::Z));
    Step();
    ASSERT_EQ(m.currentLevel().Mode, "rovezo") << c.name;
    Step(phonetest::KeyHeld(engine::Key::Space));
    Step();
    Step();
    ASSERT_TRUE(m.Rovezo && m.Rovezo->Stage && m.Rovezo->Stage->ID == "normal") << c.name;
    const auto* mini = d->Minigame();
    ASSERT_NE(mini, nullptr);

    m.Rovezo->Stage->Player->Dead = true;
    for (int i = 0; i < 10; i++) Step();
    ASSERT_EQ(mini->PlayerMode(), "collide") << c.name;
    const int frame = mini->PlayerFrame();
    const auto deathTicks = mini->DeathTicks();
    const auto tick = m.Rovezo->Tick.Elapsed();
    const auto updates = m.Rovezo->Stage->Updates;

    c.open(m);
    for (int i = 1; i <= 40; i++) {
      Step();
      EXPECT_TRUE(mini->Played().empty()) << c.name << " held tick " << i;
    }
    EXPECT_EQ(m.Rovezo->Tick.Elapsed(), tick) << c.name;
    EXPECT_EQ(m.Rovezo->Stage->Updates, updates) << c.name;
    EXPECT_EQ(mini->DeathTicks(), deathTicks) << c.name;
    EXPECT_EQ(mini->PlayerFrame(), frame) << c.name << ": the runner's frame waits";

    c.close(m);
    std::vector<int> deadAt;
    for (int i = 1; i <= 30; i++) {
      Step();
      for (const auto& name : mini->Played()) {
        if (name == "rovezo_dead") deadAt.push_back(i);
      }
    }
    EXPECT_EQ(deadAt, std::vector<int>{20}) << c.name << ": thirty minigame ticks after the death";
    EXPECT_GT(mini->PlayerFrame(), frame) << c.name;
  }
}

// A refusal mutes the music for 70 ticks, once, on the tick after it began;
// other reactions leave the music alone.
TEST_F(PhoneDrawerPictures, TheRefusalMutesTheMusic) {
  Start("2");
  ASSERT_TRUE(game::resource::CurrentMusicPlayer.IsPlaying());
  game::resource::CurrentMusicPlayer.Mute(0);  // whatever an earlier test left
  Step(phonetest::KeyHeld(engine::Key::ArrowRight));
  Step();
  ASSERT_EQ(m.ZadAction.GetState(), "right");
  EXPECT_EQ(game::resource::CurrentMusicPlayer.MuteDuration(), 0);
  Step(phonetest::KeyHeld(engine::Key::ArrowLeft));
  Step(phonetest::KeyHeld(engine::Key::Z));
  Step();  // released on the mail icon, refused on day 2
  ASSERT_EQ(m.ZadAction.GetState(), "stop");
  EXPECT_EQ(game::resource::CurrentMusicPlayer.MuteDuration(), 0);
  Step();
  EXPECT_EQ(game::resource::CurrentMusicPlayer.MuteDuration(), 70);
}

// The atonement mirror on the desk reflects the avatar in place of the
// plain object; while the dictionary points at the hand mirror the object
// is drawn selected and the reflection is gone.
TEST_F(PhoneDrawerPictures, TheAtonementMirrorReflectsTheAvatar) {
  record.ObjectMap[{"handmirror", "atonement"}] = 1;
  Start("5");
  const auto idle = Load("images/midnight/objects/mirror_atonement/default/zad_idle.png");
  const auto left = Load("images/midnight/objects/mirror_atonement/default/zad_left.png");
  const auto normal = Load("images/midnight/objects/handmirror_atonement_normal.png");
  const auto selected = Load("images/midnight/objects/handmirror_atonement_selected.png");
  // Desk points (320 grid) left of the phone: one on the reflection only,
  // one on the object only.
  auto mirrorAt = FlatPointOf(idle, {normal, selected}, 0, 0, 110, 180);
  auto objectAt = FlatPointOf(selected, {idle}, 0, 0, 110, 180);
  ASSERT_TRUE(mirrorAt && objectAt);
  auto pixel = [&](const engine::Image& screen, std::pair<int, int> p) {
    return screen.At(p.first * 4 + 2, p.second * 4 + 2);
  };
  auto colour = [](const engine::Image& img, std::pair<int, int> p) { return img.ReadPixels().At(p.first, p.second); };
  ASSERT_NE(colour(idle, *mirrorAt), colour(left, *mirrorAt));

  auto home = Frame(*d);
  EXPECT_EQ(pixel(home, *mirrorAt), colour(idle, *mirrorAt));
  EXPECT_NE(pixel(home, *objectAt), colour(selected, *objectAt));
  EXPECT_NE(pixel(home, *objectAt), colour(normal, *objectAt));

  Step(phonetest::KeyHeld(engine::Key::ArrowRight));
  Step(phonetest::KeyHeld(engine::Key::ArrowLeft));
  ASSERT_EQ(m.ZadAction.GetState(), "left");
  EXPECT_EQ(pixel(Frame(*d), *mirrorAt), colour(left, *mirrorAt));

  int mirror = -1;
  const auto& all = game::resource::AllObjects();
  for (int i = 0; i < int(all.size()); i++) {
    if (all[std::size_t(i)].ID == "handmirror") mirror = i;
  }
  ASSERT_GE(mirror, 0);
  sm::Level dictionary;
  dictionary.Mode = sm::ModeDictionary;
  dictionary.CursorY = mirror;
  m.Hierarchy.push(dictionary);
  ASSERT_EQ(m.SelectedObject(), "handmirror");
  ASSERT_TRUE(d->Update(m));
  auto chosen = Frame(*d);
  EXPECT_NE(pixel(chosen, *mirrorAt), colour(idle, *mirrorAt));
  EXPECT_NE(pixel(chosen, *mirrorAt), colour(left, *mirrorAt));
  EXPECT_EQ(pixel(chosen, *objectAt), colour(selected, *objectAt));
}

}  // namespace

namespace {

// The brightest channel value inside a box of phone units.
int Brightest(const engine::Image& screen, int x0, int y0, int x1, int y1) {
  const auto p = screen.ReadPixels();
  int most = 0;
  for (int y = y0 * 2; y < y1 * 2; y++) {
    for (int x = x0 * 2; x < x1 * 2; x++) {
      const auto c = p.At(x, y);
      most = std::max({most, int(c.r), int(c.g), int(c.b)});
    }
  }
  return most;
}

// The entry under the pointer is written in white, the other in grey.
TEST_F(PhoneDrawerPictures, TheHoveredEntryIsWhite) {
  Start("3");
  struct Case {
    double x;  // pointer, phone units
    bool settings, quit;
  };
  for (const auto& c : std::vector<Case>{{100, false, false}, {600, true, false}, {620, false, true}}) {
    Step(phonetest::PointerAt(c.x, 12));
    const auto screen = Frame(*d);
    // Both texts end at their box's right edge, from the top.
    EXPECT_EQ(Brightest(screen, 560, 6, 610, 20) == 255, c.settings) << c.x;
    EXPECT_LE(Brightest(screen, 560, 6, 610, 20), c.settings ? 255 : 128) << c.x;
    EXPECT_EQ(Brightest(screen, 611, 6, 634, 20) == 255, c.quit) << c.x;
    EXPECT_LE(Brightest(screen, 611, 6, 634, 20), c.quit ? 255 : 128) << c.x;
  }
}

// A home icon the day does not offer yet has its label in grey: the mail
// label differs between days 3 and 4, the novel site's does not.
TEST_F(PhoneDrawerPictures, ARefusedIconsLabelIsGrey) {
  std::vector<engine::Image> frames;
  for (const std::string day : {"3", "4"}) {
    record = {};
    m = sm::Midnight{};
    d.reset();
    Start(day);
    frames.push_back(Frame(*d));
  }
  auto darkest = [](const engine::Image& screen, int x0, int y0, int x1, int y1) {
    const auto p = screen.ReadPixels();
    int least = 255;
    for (int y = y0 * 2; y < y1 * 2; y++) {
      for (int x = x0 * 2; x < x1 * 2; x++) {
        const auto c = p.At(x, y);
        least = std::min(least, std::max({int(c.r), int(c.g), int(c.b)}));
      }
    }
    return least;
  };
  // Labels are centred at (272 + 47j, 110 + 48i).
  EXPECT_GE(darkest(frames[0], 250, 104, 294, 117), 100) << "grey on day 3";
  EXPECT_LE(darkest(frames[1], 250, 104, 294, 117), 40) << "black on day 4";
  EXPECT_LE(darkest(frames[0], 297, 104, 341, 117), 40) << "the novel site is offered every day";
}

// The novel site's own display frame shows while its screen has a page.
TEST_F(PhoneDrawerPictures, TheNovelSitesFrameNeedsAPage) {
  Start("2");
  const auto plain = Load("images/midnight/display/bg.png");
  const auto rodov = Load("images/midnight/display/rodov_bg.png");
  auto at = FlatPointOf(plain, {}, 250, 180, 380, 210);
  ASSERT_TRUE(at);
  const auto plainColour = plain.ReadPixels().At(at->first, at->second);
  const auto rodovColour = rodov.ReadPixels().At(at->first, at->second);
  ASSERT_NE(plainColour, rodovColour);
  auto page = game::layout::midnight::page::NewArticle();
  page->AddRow(0, {game::layout::midnight::page::TextCompound{"x", {}, 0}});
  struct Case {
    std::string mode;
    bool withPage;
    engine::Color want;
  };
  for (const auto& c : std::vector<Case>{{"rodov", true, rodovColour}, {"rodov", false, plainColour},
                                         {"news", true, plainColour}}) {
    sm::Level l;
    l.Mode = c.mode;
    l.ID = "nowhere";
    if (c.withPage) l.Page = page;
    m.Hierarchy.resize(1);
    m.Hierarchy.push(l);
    ASSERT_TRUE(d->Update(m));
    EXPECT_EQ(Frame(*d).At(at->first * 2 + 1, at->second * 2 + 1), c.want) << c.mode << " " << c.withPage;
  }
}

// The fade from black lasts 30 ticks: still a little dark at 29, clear at 30.
TEST_F(PhoneDrawerPictures, TheFadeInEndsAtThirtyTicks) {
  Start("2");
  auto frameAt = [&](int c) {
    m.FadeTick.Change("in");
    m.FadeTick.Advance(c);
    EXPECT_TRUE(d->Update(m));
    return Frame(*d).At(300 * 2, 150 * 2);
  };
  const auto at29 = frameAt(29), at30 = frameAt(30), at40 = frameAt(40);
  EXPECT_EQ(at30, at40);
  EXPECT_NE(at29, at30);
  EXPECT_LT(int(at29.r) + at29.g + at29.b, int(at30.r) + at30.g + at30.b);
}

}  // namespace

namespace {

// With a pad in use each footer label carries its button's glyph.
TEST_F(PhoneDrawerPictures, FooterLabelsShowThePadsButtons) {
  Start("2");
  sm::Level l;
  l.Mode = "nowhere";
  for (const char* label : {"Prev", "Select", "Return"}) {
    sm::Footer f;
    f.Label = label;
    l.Footers.push_back(f);
  }
  m.Hierarchy.push(l);
  Step();
  ASSERT_FALSE(game::util::input::UsingGamepad());
  const auto mouse = Frame(*d).ReadPixels();
  Step(phonetest::PadButton(0, true));
  Step(phonetest::PadButton(0, false));
  ASSERT_TRUE(game::util::input::UsingGamepad());
  const auto pad = Frame(*d).ReadPixels();
  // Each footer box, (248 + 49i, 220) to (295 + 49i, 231), looks different.
  for (int i = 0; i < 3; i++) {
    bool differs = false;
    for (int y = 220 * 2; y < 231 * 2 && !differs; y++) {
      for (int x = (248 + 49 * i) * 2; x < (295 + 49 * i) * 2 && !differs; x++) differs = mouse.At(x, y) != pad.At(x, y);
    }
    EXPECT_TRUE(differs) << "footer " << i;
  }
}

// The scroll thumb of an article of 25 lines at offset 5 spans 98 to 155,
// closed by a black line at each end.
TEST_F(PhoneDrawerPictures, TheScrollThumbIsClosedByTwoLines) {
  Start("2");
  auto page = game::layout::midnight::page::NewArticle();
  for (int i = 0; i < 25; i++) page->AddRow(0, {game::layout::midnight::page::TextCompound{"x", {}, 0}});
  sm::Level l;
  l.Mode = "nowhere";
  l.Page = page;
  l.ScrollOffset = 5;
  m.Hierarchy.push(l);
  Step();
  const auto screen = Frame(*d);
  const engine::Color black{0, 0, 0, 255}, thumb{204, 222, 235, 255};
  EXPECT_EQ(screen.At(391 * 2, 98 * 2), black);
  EXPECT_EQ(screen.At(391 * 2, 155 * 2), black);
  EXPECT_EQ(screen.At(391 * 2, 120 * 2), thumb);
  EXPECT_NE(screen.At(391 * 2, 157 * 2), thumb);
  EXPECT_NE(screen.At(391 * 2, 96 * 2), thumb);
}

}  // namespace

namespace {

// The clock and the date, one letter picture per character: the clock's
// letters from x 371 five units apart (one unit closer after the colon),
// the date's from x 301, both at y 36.
TEST_F(PhoneDrawerPictures, TheClockAndDateLetters) {
  Start("4");
  const auto c = game::util::ToCivil(d->StoryTime());
  const std::string clock = fmt::format("{:02}:{:02}", c.Hour, c.Minute);
  const std::string date = fmt::format("{:02}/{:02}", c.Month, c.Day);
  const auto screen = Frame(*d);
  auto file = [](char ch) {
    const std::string name = ch == ':' ? "colon" : ch == '/' ? "slash" : std::string(1, ch);
    return "images/midnight/display/letters/" + name + ".png";
  };
  auto check = [&](const std::string& text, int left, bool closer) {
    for (int i = 0; i < 5; i++) {
      const auto letter = Load(file(text[std::size_t(i)])).ReadPixels();
      ASSERT_GE(letter.width, 4);
      const int x = left + 5 * i - (closer && i >= 3 ? 1 : 0);
      // The letter's last column, at its fourth row.
      EXPECT_EQ(screen.At((x + letter.width - 1) * 2 + 1, (36 + 3) * 2 + 1), letter.At(letter.width - 1, 3))
          << text << " letter " << i;
      EXPECT_EQ(screen.At(x * 2, (36 + 3) * 2 + 1), letter.At(0, 3)) << text << " letter " << i;
    }
  };
  check(clock, 371, true);
  check(date, 301, false);
}

}  // namespace
