// The stand-in days played from their developer start records as a player
// plays them, for the checks of what each day shows on its way.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/layout/day/day.hpp"
#include "game/savedata/savedata.hpp"
#include "../state/day/day_fixture.hpp"

namespace standin {

// The developer start records of the stand-in days.
inline constexpr const char* kDayStarts[] = {"initial",   "day2",     "day3", "day4_vuze", "day4_yui", "day5_shimon",
                                             "day5_vuze", "day5_yui", "day6", "day7_g",    "day7_p"};

class DayPlay : public daytest::DayTest {
 protected:
  using Day = daytest::Day;

  static game::savedata::Data StartRecord(const std::string& data) {
    auto [r, made] = game::savedata::New(data);
    EXPECT_TRUE(made) << made.error().Message();
    if (r.Progress.SceneName != "day") r.Progress = {"day", "1", ""};
    return r;
  }

  // Plays the record's day to its night as a player would (every line
  // clicked, whoever can be talked to talked to, the best food given to the
  // survivor with the most Appeal, a death restarted at the cue), showing
  // the day to `watch` after every tick. Gives the day as it ended.
  std::unique_ptr<Day> PlayDay(game::savedata::Data r, const std::function<void(const Day&)>& watch) {
    using storytest::MouseAt;
    auto d = std::make_unique<Day>();
    EXPECT_TRUE(d->Load(r, false));
    auto step = [&](const engine::RawInput& in) {
      Tick(*d, in);
      watch(*d);
    };
    // Ticks until the day waits for the player: a line typed out, or a
    // branch whose prompt is typed out (or the day is over).
    auto settle = [&] {
      for (int i = 0; i < 2000 && !d->Destination() && !d->IsDead; ++i) {
        const auto* cur = d->Scripter.Current();
        if (d->ShouldMessageFullyShown &&
            (d->Scripter.BranchState != 0 || (cur != nullptr && std::holds_alternative<game::script::Say>(*cur))))
          return;
        step(MouseAt(1, 1));
      }
    };
    auto press = [&](std::pair<double, double> p) {
      step(MouseAt(p.first, p.second, true));
      step(MouseAt(p.first, p.second, false));
    };
    for (int round = 0; round < 400 && !d->Destination(); ++round) {
      if (d->IsDead) {
        d->QuickSave(r);
        d = std::make_unique<Day>();
        EXPECT_TRUE(d->Load(r, true));
      }
      const auto branch = d->Scripter.BranchState;
      bool acted = false;
      if (branch == 1 && d->ShouldMessageFullyShown) {
        for (const auto& s : d->Survivors) {
          if (s.IsPresent && d->Scripter.IsTalkable(s.ID)) {
            press(daytest::FaceCentre(s.ID));
            acted = true;
            break;
          }
        }
      } else if (branch == 2 && d->ShouldMessageFullyShown) {
        std::string face, item;
        int best = -1, appeal = -1;
        for (const auto& s : d->Survivors) {
          if (s.IsPresent && s.ID != d->PlayerCharacter && s.Appeal > best) best = s.Appeal, face = s.ID;
        }
        for (const auto& it : d->Inventory) {
          const int a = game::resource::GetItem(it.ID).Effect.Appeal;
          if (it.IsPresent && a > appeal) appeal = a, item = it.ID;
        }
        const bool faceFirst = d->Scripter.PickOption == "face-first";
        const auto from = faceFirst ? daytest::FaceCentre(face) : daytest::ItemCentre(item);
        const auto to = faceFirst ? daytest::ItemCentre(item) : daytest::FaceCentre(face);
        step(MouseAt(from.first, from.second));
        step(MouseAt(from.first, from.second, true));
        step(MouseAt((from.first + to.first) / 2, (from.second + to.second) / 2, true));
        step(MouseAt(to.first, to.second, true));
        step(MouseAt(to.first, to.second, false));
        if (d->PickStatus() == 3) press(daytest::Centre(game::layout::day::ConfirmOptions().at("yes")));
        acted = true;
      }
      if (!acted) press({1, 1});
      settle();
    }
    EXPECT_TRUE(d->Destination()) << "the day never ends, at " << daytest::CurrentLine(*d);
    return d;
  }
};

}  // namespace standin
