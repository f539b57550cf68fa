// Every text colour the game writes over a stand-in picture against the
// pixels of that picture where the text goes: a contrast ratio of at least
// 4.5 (the usual WCAG figure for body text).
//
// A colour that cannot reach 4.5 on any fill that also carries the white
// text beside it (the grey of an unchosen setting) asks of the fill only to
// come within a tenth of what black gives it. A dark picture is measured
// so; a light one (the phone's screen, a lit tab) the same way against
// white. The speakers' names take the plain figure wherever they are drawn.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <set>
#include <tuple>

#include "game/drawer/day/day.hpp"
#include "game/layout/title/title.hpp"
#include "game/resource/resource.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"
#include "game/tools/compile/compile.hpp"
#include "game/settings/settings.hpp"
#include "game/standin/standin_pictures.hpp"
#include "game/util/uitext.hpp"
#include "../languages.hpp"

namespace {

using engine::Color;
using standin::Contrast;

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};
// Colours the drawers keep to themselves.
constexpr Color kGrey{128, 128, 128, 255};         // an unhovered option, button or nav
constexpr Color kIconLabel{130, 130, 130, 255};    // the footer icon's hover label
constexpr Color kOtherOption{100, 100, 100, 255};  // a settings value not chosen
constexpr Color kAnswer{200, 200, 200, 255};       // a night answer word, fully shown
constexpr Color kAppealAdded{255, 20, 30, 255};    // the pop-up's "(Appeal +N)"
// The phone page's texts and their link classes.
const std::vector<Color> kPhoneInk = {kBlack, {0, 0, 238, 255}, {85, 26, 139, 255}, {200, 0, 220, 255}, {51, 51, 51, 255}};

struct Rect {
  int left, top, right, bottom;  // right and bottom exclusive
};

// A picture or frame folder drawn at an offset of the surface.
struct Placed {
  std::string path;
  int left = 0, top = 0;
  Placed(const char* p) : path(p) {}
  Placed(std::string p, int l = 0, int t = 0) : path(std::move(p)), left(l), top(t) {}
};

struct Surface {
  std::string what;
  std::vector<Placed> pictures;  // stacked: every opaque pixel counts
  std::vector<Rect> where;            // the places texts are written, in picture pixels
  std::vector<Color> inks;
  bool dark = true;  // carries light texts (or dark ones, on a light picture)
};

std::vector<Color> SpeakerColours() {
  std::vector<Color> out;
  for (const auto& [id, s] : game::resource::AllSpeakers()) out.push_back(s.Color);
  return out;
}
std::vector<Color> FaceColours() {
  std::vector<Color> out;
  for (const auto& [id, f] : game::resource::AllFaces()) out.push_back(f.Color);
  return out;
}
std::vector<Color> Join(std::vector<std::vector<Color>> parts) {
  std::vector<Color> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The layers of a layered picture, every variant and frame at the place
// its note gives it.
std::vector<Placed> CakeLayers(const std::string& cake) {
  std::vector<Placed> out;
  for (const auto& notePath : lib::Glob(lib::FsPath("images/cakes/" + cake + "/*/*/note.json"))) {
    auto bytes = lib::ReadFile(notePath);
    EXPECT_TRUE(bytes) << notePath;
    if (!bytes) continue;
    auto note = game::tools::compile::DecodeNote(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    EXPECT_TRUE(note) << notePath;
    if (!note) continue;
    const std::string folder = notePath.substr(0, notePath.rfind('/'));
    for (const auto& frame : note->Frames) {
      const auto off = note->Offsets.find(frame);
      out.push_back({folder + "/" + frame, off == note->Offsets.end() ? 0 : off->second[0],
                     off == note->Offsets.end() ? 0 : off->second[1]});
    }
  }
  EXPECT_FALSE(out.empty()) << cake;
  return out;
}

std::vector<Surface> Surfaces() {
  namespace dd = game::drawer::day;
  const auto speakers = Join({SpeakerColours(), {kWhite, kIconLabel}});
  const auto faces = Join({FaceColours(), {kWhite, dd::Day::getAppealColor(49), dd::Day::getAppealColor(50)}});
  std::vector<Surface> out = {
      {"day footer", {"images/room/footer/normal"}, {{16, 378, 880, 532}}, speakers},
      {"story footer", {"images/room/footer/opened"}, {{16, 436, 880, 532}}, speakers},
      {"backlog", {"images/ui/backlog_bg.png"}, {{8, 8, 640, 530}}, speakers},
      {"item pop-up", {"images/ui/popup.png"}, {{8, 8, 380, 280}}, Join({speakers, {kAppealAdded}})},
      {"give confirmation and system question", {"images/ui/confirm.png"}, {{8, 8, 490, 192}}, faces},
      {"give result", {"images/ui/result.png"}, {{8, 8, 480, 92}}, faces},
      {"Yes, No and RETRY", {"images/effects/candidate/gray"}, {{20, 8, 108, 44}}, {kWhite, kGrey}},
      {"day header",
       {"images/room/header.png"},
       {{2, 2, 930, 58}, {930, 12, 958, 58}},
       {kWhite, kGrey, dd::Day::getAppealColor(0), dd::Day::getAppealColor(49), dd::Day::getAppealColor(50),
        dd::Day::getHealthColor(-1), dd::Day::getHealthColor(5), dd::Day::getHealthColor(30)}},
      {"system menu and settings", {"images/ui/menu/background.png"}, {{8, 8, 352, 455}}, {kWhite, kOtherOption}},
      {"night game over", {"images/night/death/bg"}, {{20, 50, 300, 130}}, {kWhite, kGrey}},
      {"story intro card", {"images/effects/preface"}, {{100, 200, 860, 340}}, {kWhite}},
      {"phone desk under the navs", {"images/midnight/bg/background.png"}, {{280, 2, 318, 12}}, {kWhite, kGrey}},
      {"phone screen", {"images/midnight/display/bg.png"}, {{246, 48, 394, 214}}, kPhoneInk, false},
      {"rodov screen", {"images/midnight/display/rodov_bg.png"}, {{246, 48, 394, 214}}, kPhoneInk, false},
      {"phone buttons", {"images/midnight/display/footer.png"}, {{266, 219, 394, 233}}, {kBlack}, false},
  };
  for (int n = 1; n <= 6; ++n) {
    const int tab = 20 + 55 * (n - 1);
    const std::string page = "images/ui/menu/active/page_" + std::to_string(n) + ".png";
    out.push_back({"save and load page " + std::to_string(n), {page}, {{8, 8, 352, 330}}, {kWhite}});
    out.push_back({"its own tab", {page}, {{tab + 2, 337, tab + 43, 365}}, {kBlack}, false});
    for (int other = 1; other <= 6; ++other) {
      const int o = 20 + 55 * (other - 1);
      if (other != n) out.push_back({"another tab", {page}, {{o + 2, 337, o + 43, 365}}, {kWhite}});
    }
    out.push_back({"hovered tab", {"images/ui/menu/hover/page_" + std::to_string(n) + ".png"},
                   {{tab + 3, 338, tab + 24, 363}}, {kWhite}});
  }
  for (int n = 1; n <= 5; ++n) {
    const int top = 50 + 53 * (n - 1);
    out.push_back({"hovered slot", {"images/ui/menu/hover/slot_" + std::to_string(n) + ".png"},
                   {{22, top + 2, 300, top + 51}}, {kWhite}});
  }
  for (const std::string p : {"1", "2", "3-1", "4", "5", "6", "7"}) {
    out.push_back({"opening narration " + p, {"images/intro/" + p}, {{8, 24, 260, 170}}, {kWhite}});
  }
  for (const std::string cake : {"story-room", "story-shore"}) {
    out.push_back({"story card over " + cake, CakeLayers(cake), {{60, 40, 260, 140}}, {kWhite}});
  }
  // The title's menu, over every route's title picture (screen pixels at
  // 1920x1080 are six to a picture pixel).
  std::vector<Rect> menu;
  for (const auto& [item, b] : game::layout::title::LaunchMenu()) {
    menu.push_back({int(b.Left / 6), int(b.Top / 6), int(b.Right / 6) + 1, int(b.Bottom / 6) + 1});
  }
  for (const std::string cake : {"title", "title-g", "title-p_atonement", "title-p_suicide"}) {
    out.push_back({"title menu over " + cake, CakeLayers(cake), menu, {kWhite, kGrey}});
  }
  // The night's line and its answers wherever they may be placed.
  for (const std::string cake : {"desk-up", "desk-down", "shop-up", "shop-down", "shore-up", "shore-down"}) {
    const auto info = game::resource::Night(cake);
    std::vector<Rect> where = {{int(info.Whisper.Left.v), int(info.Whisper.Top.v), 310, int(info.Whisper.Top.v) + 40}};
    for (const auto& p : info.Candidate.Positions) {
      const double hw = (info.Candidate.RandomWidth.v / 2 + 40) / 3, hh = (info.Candidate.RandomHeight.v / 2 + 12) / 3;
      where.push_back({std::max(0, int(p.Cx.v / 3 - hw)), std::max(0, int(p.Cy.v / 3 - hh)),
                       std::min(320, int(p.Cx.v / 3 + hw)), std::min(180, int(p.Cy.v / 3 + hh))});
    }
    out.push_back({"night over " + cake, CakeLayers(cake), where, {kWhite, kAnswer}});
  }
  return out;
}

// The least contrast a text colour must have on the surface.
double Needed(Color ink, bool dark) { return std::min(4.5, 0.9 * Contrast(ink, dark ? kBlack : kWhite)); }

TEST(StandinContrast, EveryTextColourReadsOnThePictureUnderIt) {
  ASSERT_TRUE(game::resource::Load("en"));
  game::settings::Current().Resolution = "1920x1080";
  game::settings::Current().Lang = "en";
  ASSERT_TRUE(game::util::LoadUIText("en"));
  for (const auto& s : Surfaces()) {
    SCOPED_TRACE(s.what);
    ASSERT_FALSE(s.inks.empty());
    // Each colour found, with the first place it was found at.
    std::map<std::tuple<int, int, int>, std::string> under;
    for (const auto& placed : s.pictures) {
      const auto& path = placed.path;
      for (const auto& p : standin::Pictures(path)) {
        for (const auto& r : s.where) {
          ASSERT_LT(r.left, r.right);
          ASSERT_LT(r.top, r.bottom);
          for (int y = std::max(r.top - placed.top, 0); y < r.bottom - placed.top && y < p.height; ++y)
            for (int x = std::max(r.left - placed.left, 0); x < r.right - placed.left && x < p.width; ++x) {
              const Color c = p.At(x, y);
              if (c.a == 0) continue;
              EXPECT_EQ(c.a, 255) << path << " at " << x << "," << y << ": text over a half-transparent pixel";
              under.emplace(std::tuple<int, int, int>{c.r, c.g, c.b}, fmt::format("{} at {},{}", path, x, y));
            }
        }
      }
    }
    ASSERT_FALSE(under.empty()) << "nothing drawn where the texts go";
    for (const auto& [rgb, place] : under) {
      const auto [r, g, b] = rgb;
      const Color fill{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255};
      for (const auto& ink : s.inks) {
        EXPECT_GE(Contrast(ink, fill), Needed(ink, s.dark))
            << "text " << int(ink.r) << "," << int(ink.g) << "," << int(ink.b) << " over " << r << "," << g << "," << b << " ("
            << place << ")";
      }
    }
  }
}

// The rule itself: the plain figure where a colour can reach it, and the
// measured exceptions of the tables where it cannot.
TEST(StandinContrast, NeededRatioIsThePlainFigureUnlessNoFillReachesIt) {
  const struct {
    Color ink;
    bool dark;
    double needed;
  } cases[] = {
      {kWhite, true, 4.5},
      {kGrey, true, 4.5},
      {{57, 74, 247, 255}, true, 3.15},   // a dark blue: 3.50 on black
      {{114, 27, 255, 255}, true, 2.98},  // a dark violet: 3.31 on black
      {{207, 64, 4, 255}, true, 3.95},    // a dark red: 4.39 on black
      {kOtherOption, true, 3.19},         // 3.55 on black
      {kBlack, false, 4.5},
      {{200, 0, 220, 255}, false, 4.21},  // purple: 4.68 on white
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Needed(c.ink, c.dark), c.needed, 0.01) << int(c.ink.r) << "," << int(c.ink.g) << "," << int(c.ink.b);
  }
}

// The speakers of a language's day and story scripts, each with the name
// and colour of its table.
std::map<std::string, game::resource::Speaker> ScriptSpeakers(const std::string& lang) {
  std::map<std::string, game::resource::Speaker> out;
  const auto tables = game::script::GameTables();
  auto add = [&](const auto& list) {
    for (const auto& command : *list) {
      std::visit(
          [&](const auto& c) {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, game::script::Say>) {
              out.emplace(c.SpeakerID, game::resource::GetSpeaker(c.SpeakerID));
            }
          },
          command);
    }
  };
  for (const auto& f : lib::Glob(lib::FsPath("scripts/prod/" + lang + "/day_*.csv"))) {
    const std::string name = f.substr(f.rfind("/day_") + 5, f.size() - f.rfind("/day_") - 9);
    auto list = game::script::LoadDayCSV(game::script::DayCsvLoader{}, name, lang, *tables);
    EXPECT_TRUE(list) << f;
    if (list) add(*list);
  }
  for (const auto& f : lib::Glob(lib::FsPath("scripts/prod/" + lang + "/basic/*.csv"))) {
    const std::string name = f.substr(f.rfind('/') + 1, f.size() - f.rfind('/') - 5);
    auto list = game::script::LoadBasicCSV(game::script::BasicCsvLoader{}, name, lang, *tables);
    EXPECT_TRUE(list) << f;
    if (list) add(*list);
  }
  return out;
}

// Every named speaker of every language's scripts, in the colour of its
// name, on every pixel of the dialogue strips (the day's and the story's)
// and of the backlog where names are written: the plain 4.5, no exception.
TEST(StandinContrast, EverySpeakersNameReadsOnTheDialogueStrip) {
  const std::vector<Surface> strips = {
      {"day footer", {"images/room/footer/normal"}, {{16, 378, 880, 532}}, {}},
      {"story footer", {"images/room/footer/opened"}, {{16, 436, 880, 532}}, {}},
      {"backlog", {"images/ui/backlog_bg.png"}, {{8, 8, 640, 530}}, {}},
  };
  std::set<std::tuple<int, int, int>> under;
  for (const auto& s : strips) {
    for (const auto& p : standin::Pictures(s.pictures.front().path)) {
      const auto& r = s.where.front();
      for (int y = r.top; y < r.bottom && y < p.height; ++y)
        for (int x = r.left; x < r.right && x < p.width; ++x) {
          const Color c = p.At(x, y);
          if (c.a != 0) under.insert({c.r, c.g, c.b});
        }
    }
  }
  ASSERT_FALSE(under.empty());
  for (const char* lang : gametest::kLangs) {
    SCOPED_TRACE(lang);
    ASSERT_TRUE(game::resource::Load(lang));
    const auto speakers = ScriptSpeakers(lang);
    // Narration and the centred lines have no name; the rest do.
    int named = 0;
    for (const auto& [id, sp] : speakers) {
      if (sp.Name.empty()) continue;
      ++named;
      for (const auto& [r, g, b] : under) {
        const Color fill{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255};
        EXPECT_GE(Contrast(sp.Color, fill), 4.5) << id << " (" << sp.Name << ") " << int(sp.Color.r) << "," << int(sp.Color.g)
                                                 << "," << int(sp.Color.b) << " over " << r << "," << g << "," << b;
      }
    }
    EXPECT_GE(named, 12) << "the scripts' speakers were not found";
  }
  ASSERT_TRUE(game::resource::Load("en"));
}

}  // namespace
