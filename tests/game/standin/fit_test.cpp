// Stand-in pictures and names that must keep to the places the game gives
// them: what looks clickable is what the game takes, marks stay in their
// row or slot, names fit their row.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ranges>

#include "engine/random.hpp"
#include "engine/run.hpp"
#include "game/constant/language.hpp"
#include "game/drawer/day/day.hpp"
#include "game/layout/day/day.hpp"
#include "game/layout/midnight/page/page.hpp"
#include "game/layout/night/night.hpp"
#include "game/resource/resource.hpp"
#include "game/settings/settings.hpp"
#include "game/standin/standin_days.hpp"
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

// The header as a player sees it. It holds six survivor slots (120 units
// each, centred) between the chapter and date on the left and the system
// buttons on the right: every stand-in day, played from its start record in
// every language, shows at most six survivors at once, and the most it
// shows, drawn at 1280x720 and at 1920x1080, leave the chapter, the date
// and the buttons as they are with no survivor shown.
using daytest::Day;
using storytest::MouseAt;
using standin::kDayStarts;
namespace dd = game::drawer::day;

class StandinHeader : public standin::DayPlay {
 protected:
  void TearDown() override {
    game::settings::Current().Resolution = "1920x1080";
    game::settings::Current().Lang = "en";
    EXPECT_TRUE(game::resource::Load("en"));
    EXPECT_TRUE(game::util::LoadUIText("en"));
    DayPlay::TearDown();
  }

  // The survivors the header shows: present, and named to the player.
  static std::vector<std::string> Shown(const Day& d) {
    std::vector<std::string> out;
    for (const auto& s : d.Survivors) {
      if (s.IsPresent && std::ranges::find(d.KnownCharacters, s.ID) != d.KnownCharacters.end()) out.push_back(s.ID);
    }
    return out;
  }

  // Plays the record's day to its night as a player would and gives the
  // most survivors shown at once, watched on every tick, with the chapter
  // the day shows.
  struct Seen {
    std::vector<std::string> most;
    std::string chapter;
    int low = 0, high = 0;  // the least and the most Appeal or Health shown
  };
  Seen MostShown(game::savedata::Data r) {
    std::vector<std::string> most;
    int low = 0, high = 0;
    const auto d = PlayDay(std::move(r), [&](const Day& d) {
      const auto now = Shown(d);
      if (now.size() > most.size()) most = now;
      for (const auto& id : now) {
        const auto& s = d.GetSurvivor(id).first;
        low = std::min({low, s.Appeal, s.Health});
        high = std::max({high, s.Appeal, s.Health});
      }
    });
    return {most, d->Chapter, low, high};
  }

  // The day's header with the given survivors shown, past the intro card,
  // each showing the widest numbers the days give (so one drawer serves
  // every day: it counts a shown number towards a new value tick by tick).
  // The drawer is made at the first shot after the resolution is set.
  engine::Pixmap Shot(const game::savedata::Data& start, const std::vector<std::string>& shown) {
    record = start;
    record.Progress = {"day", "1", ""};
    for (auto& s : record.Survivors) {
      s.IsPresent = std::ranges::find(shown, s.ID) != shown.end();
      s.Appeal = s.Health = kWidest;
    }
    std::vector<std::string> known = {"zad"};
    known.insert(known.end(), shown.begin(), shown.end());
    record.KnownCharacters = known;
    // A day of two lines, in the language's own folder.
    auto fs = std::make_shared<game::script::MemoryFs>();
    fs->SetScript(game::settings::Current().Lang, "day_1.csv", "skit,1\nm,First.\nm,Second.\n");
    auto st = std::make_unique<Day>();
    st->Loader = std::make_shared<game::script::DayCsvLoader>(fs);
    EXPECT_TRUE(st->Load(record, false));
    if (!drawer) {
      auto dr = dd::NewDay(*st);
      EXPECT_TRUE(dr) << dr.error().Message();
      if (!dr) return {};
      drawer.emplace(std::move(*dr));
    }
    storytest::Stepper stepper;
    stepper.update = [&] {
      const dd::Input hovered{st->GetHoveredSD(), st->GetHoveredItem()};
      ASSERT_TRUE(st->Update());
      ASSERT_TRUE(drawer->Update(*st, hovered));
    };
    // Past the intro card, as a player clicks it away.
    auto step = [&](const engine::RawInput& in) {
      engine::SetScriptedInput(in);
      EXPECT_TRUE(engine::StepGame(stepper, false));
    };
    step(storytest::Idle());
    step(storytest::MouseAt(40, 40, true));
    step(storytest::MouseAt(40, 40, false));
    for (int i = 0; i < 20; ++i) step(storytest::MouseAt(40, 300));
    const int w = game::constant::pixel::ScreenWidth(), h = w * 9 / 16;
    auto screen = engine::Image::New(w, h);
    drawer->Draw(screen);
    return screen.ReadPixels();
  }

  static constexpr int kWidest = 99;
  std::optional<dd::Day> drawer;
};

// Where the header's texts are drawn, in screen pixels: the chapter and
// the date in white, the buttons in grey (none hovered), each the whole
// height of the bar and widened by a unit for their soft edges.
struct HeaderTexts {
  Bounds chapterAndDate, buttons;
};
HeaderTexts FindHeaderTexts(const engine::Pixmap& p, double scale) {
  const int barBottom = int(60 * scale), edge = int(std::ceil(scale));
  HeaderTexts out{{p.width, 0, 0, barBottom}, {p.width, 0, 0, barBottom}};
  for (int y = 0; y < barBottom; ++y)
    for (int x = 0; x < p.width; ++x) {
      const auto c = p.At(x, y);
      if (c.r != c.g || c.g != c.b) continue;
      Bounds* b = c.r == 255 ? &out.chapterAndDate : c.r == 128 ? &out.buttons : nullptr;
      if (b == nullptr) continue;
      b->left = std::min(b->left, x - edge);
      b->right = std::max(b->right, x + 1 + edge);
    }
  return out;
}

TEST_F(StandinHeader, EveryDayShowsAtMostSixSlotsClearOfTheChapterTheDateAndTheButtons) {
  // Each face a small mark at the left of its slot, between the slot's two
  // text rows (centred at 18 and 42): drawn 6 units in and 6 down.
  for (const auto& [id, face] : game::resource::AllFaces()) {
    if (id == "zad") continue;  // the player has no face in the header
    SCOPED_TRACE(id);
    for (const auto& p : Pictures("images/faces/" + id)) {
      const Bounds b = Opaque(p);
      ASSERT_FALSE(b.Empty());
      EXPECT_LE(b.right + 6, 88);  // the numbers' column
      EXPECT_GE(b.top + 6, 26);
      EXPECT_LE(b.bottom + 6, 34);
    }
  }
  const auto shots = std::filesystem::path(ORIHA_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  for (const char* lang : kLangs) {
    game::settings::Current().Lang = lang;
    ASSERT_TRUE(game::resource::Load(lang));
    ASSERT_TRUE(game::util::LoadUIText(lang));
    std::vector<std::pair<game::savedata::Data, std::vector<std::string>>> days;
    for (const char* data : kDayStarts) {
      SCOPED_TRACE(std::string(lang) + " " + data);
      auto start = StartRecord(data);
      game::settings::Current().Resolution = "1920x1080";
      const auto seen = MostShown(start);
      ASSERT_FALSE(seen.most.empty());
      EXPECT_LE(seen.most.size(), 6u) << "more survivors than the header holds: " << fmt::format("{}", fmt::join(seen.most, " "));
      EXPECT_GE(seen.low, -9);
      EXPECT_LE(seen.high, kWidest);
      start.Chapter = seen.chapter;
      days.emplace_back(start, seen.most);
    }
    for (const std::string resolution : {"1280x720", "1920x1080"}) {
      SCOPED_TRACE(std::string(lang) + " " + resolution);
      game::settings::Current().Resolution = resolution;
      drawer.reset();
      const double s = game::constant::pixel::DayScale();
      for (std::size_t k = 0; k < days.size(); ++k) {
        const auto& [start, most] = days[k];
        SCOPED_TRACE(kDayStarts[k]);
        const auto all = Shot(start, most);
        const auto none = Shot(start, {});
        ASSERT_EQ(none.width, resolution == "1280x720" ? 1280 : 1920);
        ASSERT_EQ(all.width, none.width);
        ASSERT_TRUE(engine::SavePNG(all, (shots / fmt::format("standin_header_{}_{}_{}.png", lang, kDayStarts[k], resolution)).string()));
        const auto texts = FindHeaderTexts(none, s);
        // The texts are there: the chapter and the date from x 22, the
        // buttons from x 840.
        ASSERT_FALSE(texts.chapterAndDate.Empty()) << "no chapter or date drawn";
        ASSERT_FALSE(texts.buttons.Empty()) << "no button drawn";
        EXPECT_LE(texts.chapterAndDate.left, int(23 * s));
        EXPECT_LE(texts.buttons.left, int(841 * s));
        EXPECT_GT(texts.buttons.right, int(900 * s));
        // The slots' faces and numbers: what the survivors change.
        Bounds slots{none.width, none.height, 0, 0};
        int overTexts = 0;
        for (int y = 0; y < int(60 * s); ++y)
          for (int x = 0; x < none.width; ++x) {
            if (none.At(x, y) == all.At(x, y)) continue;
            slots = {std::min(slots.left, x), std::min(slots.top, y), std::max(slots.right, x + 1),
                     std::max(slots.bottom, y + 1)};
            for (const auto& t : {texts.chapterAndDate, texts.buttons}) overTexts += x >= t.left && x < t.right;
          }
        ASSERT_FALSE(slots.Empty()) << "no survivor drawn";
        EXPECT_EQ(overTexts, 0) << "survivor slots from x " << slots.left << " to " << slots.right
                                << " run into the chapter and date (to x " << texts.chapterAndDate.right
                                << ") or the buttons (from x " << texts.buttons.left << ")";
      }
    }
  }
}

}  // namespace
