#include "game/windowdrawer/menudrawer/menudrawer.hpp"

#include <array>
#include <cmath>
#include <cstdlib>

#include "game/constant/pixel/pixel.hpp"
#include "game/platform/platform.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/util/timefmt.hpp"
#include "game/util/uitext.hpp"
#include "game/windowstate/window_script.hpp"

namespace {

game::savedata::Survivor Present(const char* id, bool present) {
  game::savedata::Survivor s;
  s.ID = id;
  s.IsPresent = present;
  return s;
}

using game::constant::pixel::DayPixel;
using game::windowdrawer::menudrawer::Menu;
using Strings = std::vector<std::string>;
namespace settings = game::settings;
namespace menustate = game::windowstate::menustate;

using namespace windows_test;

constexpr engine::Color kWhite{255, 255, 255, 255};
constexpr engine::Color kUnknownSurvivor{90, 90, 90, 255};

double SlotY(int row) { return 106 + 53 * row; }

class MenuDrawing : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UseTestSettings();
    auto made = game::windowdrawer::menudrawer::NewMenu();
    ASSERT_TRUE(made) << made.error().Message();
    drawer = std::move(*made);
    host.update = [this]() -> engine::Result<void> {
      if (!state.Mode.empty()) {
        if (auto r = state.Update(); !r) return r;
      }
      state.LoadSlot = state.SaveSlot = 0;
      return drawer->Update(state);
    };
    host.draw = [this](engine::Image& screen) {
      screen.Fill(kBehind);
      drawer->Draw(screen);
    };
  }
  void Open(const std::string& mode) {
    state.Mode = mode;
    Step();
    sounds.clear();
  }
  // The screen after one more tick with drawing.
  engine::Pixmap Frame() {
    Step(true);
    return engine::LastScreen().ReadPixels();
  }
  void WriteSlot() {
    game::savedata::Data d;
    d.Progress = {"day", "1", ""};
    ASSERT_TRUE(d.Save("1"));
  }

  windows_test::TempConfig config;
  menustate::Menu state;
  std::optional<Menu> drawer;
};

TEST_F(MenuDrawing, PanelAndSettingsBarsSitOnTheirBoxes) {
  for (const char* res : {"1280x720", "1920x1080"}) {
    SCOPED_TRACE(res);
    settings::Current().Resolution = res;
    settings::Current().MusicVolume = 3;
    settings::Current().FXVolume = 10;
    state = {};
    Move(0, 0);
    Open("settings");
    const auto p = Frame();
    ASSERT_EQ(p.width, settings::Width(res));

    // Dimmed around the panel, the panel's pictures inside it.
    EXPECT_TRUE(Near(At(p, 5, 5), Dimmed()));
    EXPECT_TRUE(Near(At(p, D(300) - 2, D(270)), Dimmed()));
    EXPECT_TRUE(Near(At(p, D(660) + 2, D(270)), Dimmed()));
    EXPECT_TRUE(Near(At(p, D(480), D(510) + 2), Dimmed()));
    EXPECT_TRUE(Near(At(p, D(480), D(30) - 2), Dimmed()));
    EXPECT_FALSE(Near(At(p, D(300) + 3, D(270)), Dimmed()));
    EXPECT_FALSE(Near(At(p, D(660) - 3, D(270)), Dimmed()));

    // Volume bars: music 3 of 10 filled, sound all filled.
    for (int row : {3, 4}) {
      const int filled = row == 3 ? 3 : 10;
      const auto boxes = game::layout::day::SettingsVolumeRects(row);
      for (int j = 0; j < 10; ++j) {
        const auto& b = boxes[std::size_t(j)];
        const double cx = (double(b.Left.v) + double(b.Right.v)) / 2, cy = (double(b.Top.v) + double(b.Bottom.v)) / 2;
        const auto centre = At(p, D(cx), D(cy));
        if (j < filled) {
          EXPECT_EQ(centre, kWhite) << "row " << row << " box " << j;
        } else {
          EXPECT_NE(centre, kWhite) << "row " << row << " box " << j;
          // The outline runs inside the box's left edge.
          bool edge = false;
          for (auto x = b.Left.ToInt() - 1; x <= b.Left.ToInt() + 2; ++x) edge = edge || At(p, x, D(cy)) == kWhite;
          EXPECT_TRUE(edge) << "row " << row << " box " << j;
        }
      }
    }
  }
}

// The panels are pictures made when the menu opens and let go when it
// closes: a closed menu holds none of them, whichever mode was open.
TEST_F(MenuDrawing, PanelsAreHeldOnlyWhileTheMenuIsOpen) {
  Step();
  EXPECT_FALSE(drawer->HoldsPanels());
  // Once open and shut first: the text drawn grows the glyph pages, which
  // the whole process keeps.
  Open("load");
  Frame();
  state.Mode = "";
  Step();
  const auto closed = engine::LiveTextures();
  for (const char* mode : {"settings", "load", "save"}) {
    SCOPED_TRACE(mode);
    Open(mode);
    EXPECT_TRUE(drawer->HoldsPanels());
    EXPECT_GE(engine::LiveTextures().count, closed.count + 18);
    const auto p = Frame();
    EXPECT_TRUE(Near(At(p, 5, 5), Dimmed())) << "the open menu is drawn";
    state.Mode = "";
    Step();
    EXPECT_FALSE(drawer->HoldsPanels());
    EXPECT_EQ(engine::LiveTextures().count, closed.count);
    EXPECT_EQ(engine::LiveTextures().bytes, closed.bytes);
  }
}

TEST_F(MenuDrawing, SurvivorSquaresEndNineUnitsLeftOfTheRowEdge) {
  game::savedata::Data d;
  d.Progress = {"day", "3", ""};
  // Not known to the player: every square is a grey outline.
  d.Survivors = std::vector<game::savedata::Survivor>{Present("zad", true), Present("moko", true), Present("taki", false)};
  ASSERT_TRUE(d.Save("1"));
  d.Survivors = std::vector<game::savedata::Survivor>{Present("zad", true)};
  ASSERT_TRUE(d.Save("2"));
  for (const char* res : {"1280x720", "1920x1080"}) {
    SCOPED_TRACE(res);
    settings::Current().Resolution = res;
    state = {};
    Move(0, 0);
    Open("load");
    const auto p = Frame();
    const std::int64_t stroke = D(1);
    for (int row : {0, 1}) {
      const std::int64_t k = row == 0 ? 3 : 1;
      const std::int64_t top = 80 + 53 * row;
      const std::int64_t first = D(640) - D(9) - k * D(10) - (k - 1) * D(3) - 3;
      const double y = double(top + 31) * game::constant::pixel::DayScale();
      const double side = 10 * game::constant::pixel::DayScale();
      for (std::int64_t i = 0; i < k; ++i) {
        const std::int64_t x = first + i * (D(10) + D(3));
        const auto midY = std::int64_t(y + side / 2);
        EXPECT_TRUE(Near(At(p, x, midY), kUnknownSurvivor, 1)) << "row " << row << " square " << i;
        EXPECT_TRUE(Near(At(p, x + std::int64_t(side) - 1, midY), kUnknownSurvivor, 1)) << "square " << i;
        EXPECT_FALSE(Near(At(p, x + std::int64_t(side) / 2, midY), kUnknownSurvivor, 1)) << "square " << i;
        EXPECT_FALSE(Near(At(p, x - 1, midY), kUnknownSurvivor, 1)) << "square " << i;
        (void)stroke;
      }
      // Nothing to the right of the last square up to the row's edge.
      const std::int64_t end = first + k * D(10) + (k - 1) * D(3);
      EXPECT_FALSE(Near(At(p, end + 1, std::int64_t(y + side / 2)), kUnknownSurvivor, 1));
    }
  }
}

TEST_F(MenuDrawing, RowHighlightOnlyForSlotsThatCanBeChosen) {
  const auto centre = [&] { return Mean(Frame(), 320, 80 + 53 * 2, 640, 133 + 53 * 2); };
  Move(900, 500);
  Open("load");
  const auto plain = centre();
  Move(480, SlotY(2));
  EXPECT_EQ(sounds, Strings{"hover"});  // the sound plays even on an empty slot
  EXPECT_EQ(centre(), plain);           // but an empty slot is not lit on the load page

  Key(engine::Key::Escape);
  Move(900, 500);
  Open("save");
  const auto savePlain = centre();
  Move(480, SlotY(2));
  EXPECT_NE(centre(), savePlain);
}

TEST_F(MenuDrawing, HoverSounds) {
  // Closed: nothing drawn and no sound over the close icon's place.
  Move(634, 484);
  Move(100, 100);
  Move(634, 484);
  EXPECT_TRUE(sounds.empty());
  const auto closed = Frame();
  EXPECT_EQ(At(closed, D(480), D(270)), kBehind);

  Move(900, 500);
  Open("save");
  Move(480, SlotY(0));
  Move(481, SlotY(0));  // the same slot again
  Move(480, SlotY(1));
  Move(342, 381);       // a page tab
  Move(634, 484);       // the close icon
  Move(900, 500);       // nothing
  EXPECT_EQ(sounds, (Strings{"hover", "hover", "hover", "hover"}));

  Key(engine::Key::Escape);
  Open("settings");
  sounds.clear();
  Move(445, SlotY(0));
  Move(446, SlotY(0));
  Move(618, SlotY(0));
  Move(480, SlotY(0));  // off the arrows
  EXPECT_EQ(sounds, (Strings{"hover", "hover"}));
}

TEST_F(MenuDrawing, QuestionSilencesHoverAndRowHighlight) {
  WriteSlot();
  state.HasCurrentData = true;
  Move(900, 500);
  Open("save");
  const auto before = Mean(Frame(), 200, 130, 760, 330);
  ClickAt(480, SlotY(0));
  ASSERT_TRUE(state.Confirm);
  Step();  // the question's drawer is made and first updated
  EXPECT_TRUE(drawer->HasConfirm());
  sounds.clear();
  Move(480, SlotY(3));  // another slot row, inside the question window
  Move(342, 381);       // a page tab, below it
  EXPECT_TRUE(sounds.empty());
  // The question's window lies over the menu.
  EXPECT_NE(Mean(Frame(), 200, 130, 760, 330), before);
  ClickAt(660, 270);
  EXPECT_FALSE(state.Confirm);
  Step();
  EXPECT_FALSE(drawer->HasConfirm());
}

TEST_F(MenuDrawing, ArrowsLightOnlyWhereTheRowCanChange) {
  const auto arrowPixel = [&](int row) {
    const double cy = SlotY(row - 1);
    return Mean(Frame(), 438, cy - 7, 452, cy + 7);
  };
  Move(900, 500);
  Open("settings");
  const auto normal = arrowPixel(1);
  Move(445, SlotY(0));
  const auto lit = arrowPixel(1);
  EXPECT_NE(lit, normal);

  // Full screen on the handheld: the screen-type row cannot change.
  PretendHandheld();
  settings::Current().Fullscreen = true;
  EXPECT_EQ(arrowPixel(1), normal);
  // Row 2 neither, in full screen; row 3 still lights.
  Move(445, SlotY(1));
  EXPECT_EQ(arrowPixel(2), normal);
  Move(445, SlotY(2));
  EXPECT_EQ(arrowPixel(3), lit);
}

TEST_F(MenuDrawing, GamepadCursorRowIsLitEvenOnAnEmptyLoadSlot) {
  const auto row = [&](int r) { return Mean(Frame(), 320, 80 + 53 * r, 640, 133 + 53 * r); };
  Move(900, 500);
  Open("load");
  const auto plain = row(1);
  Pad(kPadDown);
  ASSERT_EQ(state.cursorY, 1);
  EXPECT_NE(row(1), plain);
}

TEST_F(MenuDrawing, UnderTheQuestionNoRowIsLitButPageTabsAre) {
  WriteSlot();
  state.HasCurrentData = true;
  Move(900, 500);
  Open("save");
  ClickAt(480, SlotY(0));
  ASSERT_TRUE(state.Confirm);
  Move(900, 500);
  ASSERT_TRUE(drawer->HasConfirm());
  // The part of the last row below the question's window.
  const auto rowPart = [&] { return Mean(Frame(), 330, 333, 630, 344); };
  const auto tab = [&] { return Mean(Frame(), 430, 365, 475, 397); };
  const auto rowAway = rowPart(), tabAway = tab();
  Move(480, 338);
  ASSERT_EQ(state.GetHoveredSlot(), 5);
  EXPECT_EQ(rowPart(), rowAway);
  Move(452, 381);  // the third page tab, below the window
  EXPECT_NE(tab(), tabAway);
}

TEST_F(MenuDrawing, ReplacedSlotListShowsTheNewSave) {
  ASSERT_TRUE(game::util::LoadUIText("en"));
  Move(900, 500);
  Open("load");
  // The date line and the place of the survivor squares of row 0.
  const auto date = [&](const engine::Pixmap& p) { return Mean(p, 329, 108, 500, 124); };
  const auto squares = [&](const engine::Pixmap& p) { return Mean(p, 560, 111, 640, 121); };
  const auto before = Frame();

  // Saved with no survivors while the menu stays open; the scene manager
  // then hands the menu a fresh list.
  WriteSlot();
  auto infos = game::savedata::LoadSlotInfos();
  ASSERT_TRUE(infos);
  state.Slots = std::make_shared<const menustate::SlotMap>(std::move(*infos));
  const auto after = Frame();
  EXPECT_NE(date(after), date(before));
  EXPECT_EQ(squares(after), squares(before));  // no survivors, no squares
}

// A slot the game cannot load says so where its progress would be, keeps
// its date, and is not lit under the pointer on the load page.
TEST_F(MenuDrawing, AnUnloadableSlotSaysSoAndIsNotLit) {
  ASSERT_TRUE(game::util::LoadUIText("en"));
  const auto label = [&](const engine::Pixmap& p) { return Mean(p, 440, 89, 631, 106); };
  const auto date = [&](const engine::Pixmap& p) { return Mean(p, 329, 108, 500, 124); };
  const auto row = [&] { return Mean(Frame(), 320, 80, 640, 133); };
  game::savedata::Slot slot;
  slot.Progress = {"day", "1", ""};
  slot.SavedAt = *game::util::ParseRFC3339("2026-01-02T03:04:05Z");
  slot.NotLoadable = "it resumes nowhere";
  const auto show = [&](const game::savedata::Slot& s) {
    state.Slots = std::make_shared<const menustate::SlotMap>(menustate::SlotMap{{1, s}});
    return Frame();
  };
  Move(900, 500);
  Open("load");
  const auto marked = show(slot);
  game::savedata::Slot elsewhere = slot;
  elsewhere.Progress = {"night", "7", "7g"};
  EXPECT_EQ(label(show(elsewhere)), label(marked));  // the same words whatever it names
  game::savedata::Slot unlabelled = slot;
  unlabelled.NotLoadable.clear();
  unlabelled.Progress = {"basic", "", ""};  // no label of its own
  const auto bare = show(unlabelled);
  EXPECT_NE(label(marked), label(bare));
  EXPECT_EQ(date(marked), date(bare));
  const auto empty = show(game::savedata::Slot{});
  EXPECT_NE(date(marked), date(empty));

  show(slot);
  const auto away = row();
  Move(480, SlotY(0));
  EXPECT_EQ(row(), away);
  Key(engine::Key::Escape);
  Move(900, 500);
  Open("save");
  show(slot);
  const auto saveAway = row();
  Move(480, SlotY(0));
  EXPECT_NE(row(), saveAway);
}

TEST_F(MenuDrawing, CurrentSettingsOptionsAreWhite) {
  ASSERT_TRUE(game::util::LoadUIText("en"));
  constexpr engine::Color kGrey{100, 100, 100, 255};
  struct Case {
    const char* name;
    bool fullscreen, handheld;
    const char* speed;
    // Per row 1, 2 and 5: which of its two options is white.
    std::array<std::array<bool, 2>, 3> white;
  } cases[] = {
      {"window", false, false, "speed_normal", {{{false, true}, {false, true}, {true, false}}}},
      {"full screen", true, false, "speed_slow", {{{true, false}, {false, false}, {false, true}}}},
      {"full screen on the handheld", true, true, "speed_normal", {{{false, false}, {false, false}, {true, false}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game::platform::Reset();
    if (c.handheld) PretendHandheld();
    settings::Current().Fullscreen = c.fullscreen;
    settings::Current().WindowedResolution = "1920x1080";
    settings::Current().AnswerSpeed = c.speed;
    state = {};
    Move(900, 500);
    Open("settings");
    const auto p = Frame();
    const std::pair<int, std::vector<std::string>> rows[] = {
        {1, {"fullscreen", "window"}}, {2, {"1280x720", "1920x1080"}}, {5, {"speed_normal", "speed_slow"}}};
    for (std::size_t r = 0; r < 3; ++r) {
      std::vector<std::string> texts;
      for (const auto& key : rows[r].second) texts.push_back(game::util::GetLocalizedText("settings", key));
      const auto boxes = game::layout::day::SettingsOptions(rows[r].first, texts);
      for (std::size_t i = 0; i < 2; ++i) {
        // Grey text leaves grey pixels; white text none.
        int grey = 0;
        for (auto y = boxes[i].Top; y <= boxes[i].Bottom; ++y) {
          for (auto x = boxes[i].Left; x < boxes[i].Right; ++x) grey += At(p, x, y) == kGrey;
        }
        EXPECT_EQ(grey == 0, c.white[r][i]) << "row " << rows[r].first << " option " << rows[r].second[i];
      }
    }
  }
}

}  // namespace
