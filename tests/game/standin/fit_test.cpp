// Stand-in pictures and names that must keep to the places the game gives
// them: what looks clickable is what the game takes, marks stay in their
// row or slot, names fit their row.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "engine/random.hpp"
#include "engine/run.hpp"
#include "game/constant/language.hpp"
#include "game/drawer/day/day.hpp"
#include "game/layout/day/day.hpp"
#include "game/layout/midnight/page/page.hpp"
#include "game/layout/night/night.hpp"
#include "game/resource/resource.hpp"
#include "game/settings/settings.hpp"
#include "game/standin/standin_pictures.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"
#include "game/windowstate/menustate/menustate.hpp"
#include "../state/day/day_fixture.hpp"
#include "../languages.hpp"

namespace {

using standin::Bounds;
using standin::Opaque;
using standin::Pictures;

using gametest::kLangs;

// A night answer's box is its word: the stand-in drawn about the word (its
// picture centred on the box, in day units) must show nothing outside the
// box of the shortest word of any language at any answer size.
TEST(StandinFit, NightAnswerMarkLiesInsideEveryWordsClickArea) {
  ASSERT_TRUE(engine::InitHeadless());
  game::settings::Current().Resolution = "1920x1080";
  const double s = game::constant::pixel::DayScale();
  std::vector<Bounds> marks;
  for (const auto& p : Pictures("images/effects/candidate/black")) {
    ASSERT_EQ(p.width, 120);  // drawn 60 left and 30 above the box's centre
    ASSERT_EQ(p.height, 60);
    marks.push_back(Opaque(p));
    ASSERT_FALSE(marks.back().Empty());
  }
  for (const char* lang : kLangs) {
    ASSERT_TRUE(game::resource::Load(lang)) << lang;
    for (const auto& [id, word] : game::resource::AllCandidates()) {
      if (id == "nop" || word.Name.empty()) continue;
      for (auto size : {game::util::fontutil::LAYOUT_NORMAL, game::util::fontutil::LAYOUT_LARGE,
                        game::util::fontutil::LAYOUT_LARGER, game::util::fontutil::LAYOUT_XLARGE}) {
        engine::random::Seed(1);
        const auto placed = game::layout::night::NewCandidates("desk-up", {{id, true}}, size);
        ASSERT_FALSE(placed.empty());
        const auto& box = placed.front().Box;
        const double halfW = box.Width() / s / 2, halfH = box.Height() / s / 2;
        for (const auto& m : marks) {
          EXPECT_GE(m.left - 60, -halfW) << lang << " " << word.Name << " size " << size;
          EXPECT_LE(m.right - 60, halfW) << lang << " " << word.Name << " size " << size;
          EXPECT_GE(m.top - 30, -halfH) << lang << " " << word.Name << " size " << size;
          EXPECT_LE(m.bottom - 30, halfH) << lang << " " << word.Name << " size " << size;
        }
      }
    }
  }
  ASSERT_TRUE(game::resource::Load("en"));
}

// The hover marks of the save and load list: one row or one tab, never a
// picture over the whole list.
TEST(StandinFit, MenuHoverMarksCoverTheirOwnRowOrTabOnly) {
  namespace ms = game::windowstate::menustate;
  auto inPanel = [](const game::layout::day::Box& b) {
    return Bounds{int(b.Left.v - ms::MENU_LEFT_X), int(b.Top.v - ms::MENU_TOP_Y), int(b.Right.v - ms::MENU_LEFT_X),
                  int(b.Bottom.v - ms::MENU_TOP_Y)};
  };
  std::vector<std::pair<std::string, Bounds>> cases;
  const auto slots = game::layout::day::MenuSlots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    cases.push_back({fmt::format("images/ui/menu/hover/slot_{}.png", i + 1), inPanel(slots[i])});
  }
  const auto tabs = game::layout::day::Pagination();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    cases.push_back({fmt::format("images/ui/menu/hover/page_{}.png", i + 1), inPanel(tabs[i])});
  }
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    const auto pics = Pictures(path);
    ASSERT_EQ(pics.size(), 1u);
    const Bounds got = Opaque(pics[0]);
    ASSERT_FALSE(got.Empty());
    EXPECT_GE(got.left, want.left);
    EXPECT_GE(got.top, want.top);
    EXPECT_LE(got.right, want.right);
    EXPECT_LE(got.bottom, want.bottom);
    // It marks the row, not a corner of it.
    EXPECT_GE((got.right - got.left) * 10, (want.right - want.left) * 9);
  }
}

// The phone's layers are drawn like their objects: each a solid shape where
// it belongs, its name on it, no file name loose elsewhere on the screen.
TEST(StandinFit, PhoneLayersAreSolidShapesWithTheirNamesOnThem) {
  const std::vector<std::string> layers = {
      "images/midnight/bg/phone.png",           "images/midnight/display/bg.png",
      "images/midnight/display/header.png",     "images/midnight/display/rodov_bg.png",
      "images/midnight/display/rodov_header.png", "images/midnight/display/rodov_decoration.png",
      "images/midnight/display/battery.png",    "images/midnight/display/footer.png",
      "images/midnight/display/overlay.png",    "images/midnight/display/scrollbar_track.png",
      "images/midnight/display/scrollbar_up.png", "images/midnight/display/scrollbar_down.png",
  };
  for (const auto& path : layers) {
    SCOPED_TRACE(path);
    const auto pics = Pictures(path);
    ASSERT_EQ(pics.size(), 1u);
    const auto& p = pics[0];
    const Bounds b = Opaque(p);
    ASSERT_FALSE(b.Empty());
    int opaque = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) opaque += p.At(x, y).a != 0;
    EXPECT_EQ(opaque, (b.right - b.left) * (b.bottom - b.top)) << "something drawn off the layer's shape";
  }
  // The room fills the screen; the phone's body holds its display (the body
  // is on the 320-unit grid, the display on the 640-unit one).
  const auto room = Pictures("images/midnight/bg/background.png");
  ASSERT_EQ(room.size(), 1u);
  const Bounds r = Opaque(room[0]);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, room[0].width);
  EXPECT_EQ(r.bottom, room[0].height);
  const Bounds body = Opaque(Pictures("images/midnight/bg/phone.png").at(0));
  const Bounds screen = Opaque(Pictures("images/midnight/display/bg.png").at(0));
  EXPECT_LT(body.left * 2, screen.left);
  EXPECT_LT(body.top * 2, screen.top);
  EXPECT_GT(body.right * 2, screen.right);
  EXPECT_GT(body.bottom * 2, screen.bottom);
}

// Every object's name in every language fits the dictionary's two-column
// row: the picture stands 100 units into the 138-unit line, and a name that
// wraps or runs past that runs under it.
TEST(StandinFit, DictionaryNamesFitTheirRowInEveryLanguage) {
  ASSERT_TRUE(engine::InitHeadless());  // the glyphs are pictures
  for (const char* lang : kLangs) {
    game::settings::Current().Lang = lang;
    ASSERT_TRUE(game::resource::Load(lang)) << lang;
    for (const auto& o : game::resource::AllObjects()) {
      for (const auto& v : o.Variants) {
        SCOPED_TRACE(std::string(lang) + " " + o.ID + " " + v.ID + " " + v.Name);
        ASSERT_FALSE(v.Name.empty());
        game::layout::midnight::page::TextCompound name{v.Name, {"link"}};
        auto glyphs = name.Images();
        ASSERT_TRUE(glyphs) << glyphs.error().Message();
        double width = 0;
        for (const auto& g : *glyphs) {
          EXPECT_FALSE(g.newline) << "the name wraps";
          if (g.img.Valid()) width += double(g.img.Width()) + name.PaddingRight().v;
        }
        EXPECT_LE(width, 100);
      }
    }
  }
  game::settings::Current().Lang = "en";
  ASSERT_TRUE(game::resource::Load("en"));
}

// The header's faces keep to a small mark at the left of their slot,
// between its two text rows, so the chapter, the date and the buttons read
// the same under eight faces as under none, in every language: with eight
// faces the first slot starts under the chapter and the date and the last
// under the buttons.
using daytest::DayTest;
namespace dd = game::drawer::day;

class StandinHeader : public DayTest {
 protected:
  engine::Pixmap Shot(const std::vector<std::string>& known) {
    record.KnownCharacters = known;
    record.Chapter = "2";
    auto st = LoadDay("skit,1\nm,First.\nm,Second.\n");
    auto dr = dd::NewDay(*st);
    EXPECT_TRUE(dr) << dr.error().Message();
    if (!dr) return {};
    storytest::Stepper stepper;
    stepper.update = [&] {
      const dd::Input hovered{st->GetHoveredSD(), st->GetHoveredItem()};
      ASSERT_TRUE(st->Update());
      ASSERT_TRUE(dr->Update(*st, hovered));
    };
    // Past the intro card, as a player clicks it away.
    auto step = [&](const engine::RawInput& in) {
      engine::SetScriptedInput(in);
      EXPECT_TRUE(engine::StepGame(stepper, false));
    };
    step(storytest::Idle());
    step(storytest::MouseAt(40, 40, true));
    step(storytest::MouseAt(40, 40, false));
    for (int i = 0; i < 200; ++i) step(storytest::MouseAt(40, 300));
    auto screen = engine::Image::New(1920, 1080);
    dr->Draw(screen);
    return screen.ReadPixels();
  }
};

TEST_F(StandinHeader, EightFacesLeaveTheChapterTheDateAndTheButtonsReadable) {
  const std::vector<std::string> eight = {"zizo", "taki", "moko", "dovu", "vuze", "yui", "shimon", "akari"};
  for (const auto& id : eight) {
    SCOPED_TRACE(id);
    for (const auto& p : Pictures("images/faces/" + id)) {
      const Bounds b = Opaque(p);
      ASSERT_FALSE(b.Empty());
      // Drawn 6 units in from the slot's left: the first slot's face ends
      // before the chapter and the date begin (x 22).
      EXPECT_LE(b.right + 6, 22);
      // Drawn 6 units down: the text rows are centred at 18 and 42.
      EXPECT_GE(b.top + 6, 26);
      EXPECT_LE(b.bottom + 6, 34);
    }
  }
  std::vector<game::savedata::Survivor> survivors;
  for (const auto& id : eight) survivors.push_back(daytest::Survivor(id, 30));
  record.Survivors = survivors;
  std::vector<std::string> everybody = {"zad"};
  everybody.insert(everybody.end(), eight.begin(), eight.end());
  // Where the texts stand, in day units: the chapter and the date (from x 22
  // to the first slot's numbers) and the load and quit buttons (up to the
  // last slot's numbers), each the whole height of the bar; the save and
  // settings buttons along their rows (centred at 18 and 42, 16 units
  // high), since the last slot starts under them.
  const auto navs = game::layout::day::HeaderNavs();
  std::vector<Bounds> texts = {{22, 0, 88, 60},
                               {int(navs.at("load").Left.v), 0, 930, 60}};
  for (const char* id : {"save", "settings"}) {
    const auto& box = navs.at(id);
    for (int cy : {18, 42}) texts.push_back({int(box.Left.v), cy - 8, int(box.Right.v), cy + 8});
  }
  for (const char* lang : kLangs) {
    SCOPED_TRACE(lang);
    // The texts of the language; the test's day script stays the English one.
    ASSERT_TRUE(game::util::LoadUIText(lang));
    const auto none = Shot({"zad"});
    const auto all = Shot(everybody);
    ASSERT_EQ(none.width, 1920);
    ASSERT_EQ(all.width, 1920);
    const auto shots = std::filesystem::path(ORIHA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    ASSERT_TRUE(engine::SavePNG(all, (shots / fmt::format("standin_header_eight_{}.png", lang)).string()));
    // The chapter's row holds its text.
    int chapterInk = 0;
    for (int y = 20; y < 52; ++y)
      for (int x = 44; x < 176; ++x) chapterInk += none.At(x, y) != none.At(2, 2);
    EXPECT_GT(chapterInk, 50) << "no chapter drawn";
    int inked = 0;
    for (const auto& t : texts) {
      int differ = 0;
      // In screen pixels, two to a day unit.
      for (int y = t.top * 2; y < t.bottom * 2; ++y)
        for (int x = t.left * 2; x < t.right * 2; ++x) {
          differ += none.At(x, y) != all.At(x, y);
          inked += none.At(x, y) != none.At(2, 2);
        }
      EXPECT_EQ(differ, 0) << "faces over the text at " << t.left << "," << t.top;
    }
    EXPECT_GT(inked, 200) << "no text drawn where it was looked for";
    // The texts keep a unit clear of the numbers beside them: the chapter
    // and the date (white) of the first slot's, from x 94, the load and
    // quit buttons (grey) of the last slot's, from x 934.
    int whiteEnd = 0, greyEnd = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 1920; ++x) {
        const auto* px = &none.rgba[(std::size_t(y) * 1920 + std::size_t(x)) * 4];
        if (px[0] != px[1] || px[1] != px[2]) continue;
        if (px[0] == 255) whiteEnd = std::max(whiteEnd, x + 1);
        if (px[0] == 128) greyEnd = std::max(greyEnd, x + 1);
      }
    EXPECT_LE(whiteEnd, 2 * (94 - 1)) << "the chapter or the date reaches the first slot's numbers";
    EXPECT_GT(greyEnd, 2 * 900) << "no load or quit label drawn";
    EXPECT_LE(greyEnd, 2 * (934 - 1)) << "the load or quit label reaches the last slot's numbers";
  }
  ASSERT_TRUE(game::util::LoadUIText("en"));
}

}  // namespace
