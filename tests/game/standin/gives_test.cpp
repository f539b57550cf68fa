// The stand-in days' answers to a give: a reaction that applies a food's
// Appeal takes the food out, and the one that cannot tell which food it got
// applies nothing, so no food counts twice. Every food the player can hold
// at the pick of every day script of every language is given twice to every
// survivor, the second time from what the first give left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "game/constant/pixel/pixel.hpp"
#include "game/layout/day/day.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/game_tables.hpp"
#include "../state/day/day_fixture.hpp"
#include "../languages.hpp"

namespace {

using daytest::Centre;
using daytest::Day;
using daytest::MouseAt;
using gametest::kLangs;

// Each day script in story order, with a developer record of the same
// point of the story.
struct DayStart {
  int order;
  std::string data;
  game::savedata::Progress at;
  std::string Script() const { return at.Variant.empty() ? at.SceneID : at.Variant; }
};
const std::vector<DayStart>& Days() {
  static const std::vector<DayStart> days = {
      {1, "initial", {"day", "1", ""}},   {2, "day2", {"day", "2", ""}},      {3, "day3", {"day", "3", ""}},
      {4, "day4_yui", {"day", "4", ""}},  {5, "day5_vuze", {"day", "5", ""}}, {6, "day6", {"day", "6", ""}},
      {7, "day7_g", {"day", "7", "7g"}},  {7, "day7_p", {"day", "7", "7p"}},
  };
  return days;
}

bool IsFood(const std::string& item) { return game::resource::GetItem(item).Effect.Appeal != 0; }

// The foods the player may hold at the day's pick, whatever was given
// before: those of a new game, those earlier days hand over and those the
// day itself hands over before its pick.
std::set<std::string> FoodsAtPick(const DayStart& day, const std::string& lang) {
  std::set<std::string> out;
  auto [fresh, made] = game::savedata::New("initial");
  EXPECT_TRUE(made);
  for (const auto& it : fresh.Inventory) {
    if (it.IsPresent && IsFood(it.ID)) out.insert(it.ID);
  }
  const auto tables = game::script::GameTables();
  for (const auto& other : Days()) {
    if (other.order > day.order || (other.order == day.order && &other != &day)) continue;
    auto list = game::script::LoadDayCSV(game::script::DayCsvLoader{}, other.Script(), lang, *tables);
    EXPECT_TRUE(list) << other.Script();
    if (!list) continue;
    for (const auto& c : **list) {
      if (&other == &day && std::holds_alternative<game::script::Pick>(c)) break;
      const auto* item = std::get_if<game::script::Item>(&c);
      if (item != nullptr && item->Operation == "add" && IsFood(item->Target)) out.insert(item->Target);
    }
  }
  return out;
}

// Ticks enough for any line to type out, interrupt to end or give to run.
constexpr int kDeadline = 2000;

class StandinGives : public daytest::DayTest {
 protected:
  void TearDown() override {
    game::settings::Current().Lang = "en";
    EXPECT_TRUE(game::resource::Load("en"));
    DayTest::TearDown();
  }

  // A day state on the tree's own script for the record.
  std::unique_ptr<Day> Start(const game::savedata::Data& r) {
    auto d = std::make_unique<Day>();
    auto loaded = d->Load(r, false);
    EXPECT_TRUE(loaded) << loaded.error().Message();
    return d;
  }

  // Ticks until the day waits for the player: a line typed out, or a
  // branch whose prompt is typed out.
  bool Settle(Day& d) {
    auto waiting = [&] {
      if (!d.ShouldMessageFullyShown) return false;
      const auto* cur = d.Scripter.Current();
      return d.Scripter.BranchState != 0 || (cur != nullptr && std::holds_alternative<game::script::Say>(*cur));
    };
    for (int i = 0; i < kDeadline && !waiting(); ++i) Tick(d, MouseAt(40, 40));
    EXPECT_TRUE(waiting()) << "the day never waits, at " << d.Scripter.CurrentID();
    return waiting();
  }

  // Plays a fresh day up to its pick, every line clicked on and whoever
  // can be talked to talked to, and keeps its backlog in the record.
  void PlayToPick(game::savedata::Data& r) {
    auto d = Start(r);
    PassIntro(*d);
    for (int round = 0; round < 200 && d->Scripter.BranchState != 2; ++round) {
      ASSERT_TRUE(Settle(*d));
      if (d->Scripter.BranchState != 1) {
        ClickAway(*d);
        continue;
      }
      for (const auto& s : d->Survivors) {
        if (s.IsPresent && d->Scripter.IsTalkable(s.ID)) {
          Click(*d, daytest::FaceCentre(s.ID));
          break;
        }
      }
    }
    ASSERT_EQ(d->Scripter.BranchState, 2) << "no pick reached";
    r.Backlog = d->Scripter.Backlog;
  }

  // A cursor point in the area (screen pixels) where ok() holds once the
  // cursor is there, held or not: first a few points from the middle out,
  // then every few pixels (a neighbour may cover all but a strip). Points
  // where a drag would be dropped are left out; none when no point holds.
  std::optional<std::pair<double, double>> PointWhere(Day& d, double left, double top, double right, double bottom,
                                                      bool held, const std::function<bool()>& ok) {
    using game::constant::pixel::DayPixel;
    const double minY = double(DayPixel(game::state::day::DRAG_AREA_TOP).ToInt());
    const double maxY = double(DayPixel(game::state::day::DRAG_AREA_BOTTOM).ToInt());
    const double maxX = double(DayPixel(960).ToInt());
    auto at = [&](double x, double y) {
      if (x < 0 || x > maxX || y < minY || y > maxY) return false;
      Tick(d, MouseAt(x, y, held));
      return ok();
    };
    for (double fy : {0.5, 0.3, 0.7, 0.15, 0.85}) {
      for (double fx : {0.5, 0.3, 0.7, 0.15, 0.85}) {
        const double x = std::floor(left + fx * (right - left)), y = std::floor(top + fy * (bottom - top));
        if (at(x, y)) return std::pair{x, y};
      }
    }
    for (double y = std::floor(top); y <= bottom; y += 4) {
      for (double x = std::floor(left); x <= right; x += 4) {
        if (at(x, y)) return std::pair{x, y};
      }
    }
    return std::nullopt;
  }

  // Takes the item (or, face first, the survivor), drops it where the day
  // takes the other, says yes and waits until the reaction has run. False
  // when no drop reaches the survivor: others in front take every one.
  bool Give(Day& d, const std::string& item, const std::string& face) {
    if (!Settle(d)) return false;
    EXPECT_EQ(d.PickStatus(), 1);
    const bool faceFirst = d.Scripter.PickOption == "face-first";
    const auto& itemBox = game::resource::AllItems().at(item).Position;
    const auto& faceBox = game::resource::AllFaces().at(face).Position;
    const auto& taken = faceFirst ? faceBox : itemBox;
    const auto& target = faceFirst ? itemBox : faceBox;
    auto takes = [&] { return faceFirst ? d.GetHoveredSD() == face : d.GetHoveredItem() == item; };
    auto hits = [&] { return faceFirst ? d.GetHoveredItem() == item : d.GetHoveredSD() == face; };
    const auto take =
        PointWhere(d, taken.Left.ToInt(), taken.Top.ToInt(), taken.Right.ToInt(), taken.Bottom.ToInt(), false, takes);
    if (!take) return false;
    Tick(d, MouseAt(take->first, take->second, true));
    EXPECT_EQ(d.PickStatus(), 2);
    // The dragged picture hangs from the cursor at its grip: every cursor
    // point that makes it touch the target.
    const double gx = double(d.DragAndDrop.CursorOffsetX), gy = double(d.DragAndDrop.CursorOffsetY);
    const double w = taken.Right.ToInt() - taken.Left.ToInt(), h = taken.Bottom.ToInt() - taken.Top.ToInt();
    const auto drop = PointWhere(d, target.Left.ToInt() + gx - w, target.Top.ToInt() + gy - h,
                                 target.Right.ToInt() + gx, target.Bottom.ToInt() + gy, true, hits);
    if (!drop) return false;
    Tick(d, MouseAt(drop->first, drop->second, false));
    EXPECT_EQ(d.Pick.SelectedItem, item);
    EXPECT_EQ(d.Pick.SelectedFace, face);
    EXPECT_EQ(d.PickStatus(), 3);
    Click(d, Centre(game::layout::day::ConfirmOptions().at("yes")));
    for (int i = 0; i < kDeadline && d.Scripter.BranchState == 2; ++i) Tick(d, MouseAt(40, 40));
    EXPECT_EQ(d.Scripter.BranchState, 0) << "no reaction ran";
    return true;
  }

  static bool Holds(const Day& d, const std::string& item) {
    for (const auto& it : d.Inventory) {
      if (it.ID == item && it.IsPresent) return true;
    }
    return false;
  }
  static std::int64_t Appeal(const Day& d, const std::string& face) { return d.GetSurvivor(face).first.Appeal; }

  // One food given to one survivor at the pick of the record, then again
  // from what that give left. A survivor the day expects there must count
  // the food and use it up.
  void GiveTwice(const game::savedata::Data& first, const std::string& food, const std::string& face, bool expected) {
    auto d = Start(first);
    const auto before = Appeal(*d, face);
    const bool given = Give(*d, food, face);
    if (expected) {
      ASSERT_TRUE(given) << "cannot be given";
    }
    if (!given) return;
    const auto after = Appeal(*d, face);
    if (expected) {
      EXPECT_EQ(after, before + game::resource::GetItem(food).Effect.Appeal) << "not counted";
      EXPECT_FALSE(Holds(*d, food)) << "not used up";
    }
    // The entries given away are left out of the list, so the day's own
    // hand-over before its pick cannot give them back.
    auto second = first;
    second.Survivors = d->Survivors;
    second.Inventory.SetEmpty();
    for (const auto& it : d->Inventory) {
      if (it.IsPresent) second.Inventory.push_back(it);
    }
    auto e = Start(second);
    if (!Holds(*e, food)) return;  // used up
    ASSERT_TRUE(Give(*e, food, face));
    EXPECT_EQ(Appeal(*e, face), after) << "counted again";
  }
};

TEST_F(StandinGives, AFoodGivenTwiceCountsOnce) {
  for (const std::string lang : kLangs) {
    game::settings::Current().Lang = lang;
    ASSERT_TRUE(game::resource::Load(lang));
    for (const auto& day : Days()) {
      SCOPED_TRACE(lang + " day " + day.Script());
      auto [start, made] = game::savedata::New(day.data);
      ASSERT_TRUE(made) << made.error().Message();
      start.Progress = day.at;
      ASSERT_NO_FATAL_FAILURE(PlayToPick(start));
      // Who stands in the room at the pick; everyone else of the record is
      // brought in as well, whom the day does not expect there.
      std::set<std::string> there;
      {
        auto d = Start(start);
        for (const auto& s : d->Survivors) {
          if (s.IsPresent) there.insert(s.ID);
        }
        ASSERT_TRUE(d->HiddenCharacters.empty());
      }
      const auto foods = FoodsAtPick(day, lang);
      ASSERT_FALSE(foods.empty());
      for (const auto& s : start.Survivors) {
        if (s.ID == start.PlayerCharacter) continue;
        auto first = start;
        for (auto& sv : first.Survivors) sv.IsPresent = sv.IsPresent || sv.ID == s.ID;
        for (const auto& food : foods) {
          SCOPED_TRACE(food + " to " + s.ID);
          // The food alone in hand: a drop that touches it gives it.
          first.Inventory = std::vector<game::savedata::Item>{{food, true}};
          GiveTwice(first, food, s.ID, there.count(s.ID) > 0);
        }
      }
    }
  }
}

}  // namespace
