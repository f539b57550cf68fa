// Shared set-up of the day tests: English tables, a 1920x1080 screen, a
// throw-away configuration folder, a start-of-day record and tick-by-tick
// input over day scripts held in memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/script/loader.hpp"
#include "game/state/day/day.hpp"
#include "../basic/story_fixture.hpp"

namespace daytest {

using game::state::day::Day;
using storytest::Idle;
using storytest::MouseAt;
using storytest::Pad;

// Screen point at the centre of a day-grid box, at the current resolution.
inline std::pair<double, double> Centre(const game::layout::day::Box& b) {
  return {double(b.Cx().ToInt()), double(b.Cy().ToInt())};
}
inline std::pair<double, double> FaceCentre(const std::string& face) {
  return Centre(game::resource::AllFaces().at(face).Position);
}
inline std::pair<double, double> ItemCentre(const std::string& item) {
  return Centre(game::resource::AllItems().at(item).Position);
}

inline game::savedata::Survivor Survivor(const std::string& id, int appeal = 0, bool present = true) {
  game::savedata::Survivor s;
  s.ID = id;
  s.IsPresent = present;
  s.Appeal = appeal;
  s.Health = 50;
  return s;
}

inline std::string CurrentLine(const Day& d) {
  const auto* cur = d.Scripter.Current();
  if (cur == nullptr) return "<none>";
  if (const auto* say = std::get_if<game::script::Say>(cur)) return say->Statement;
  if (const auto* in = std::get_if<game::script::Interrupt>(cur)) return "interrupt " + in->Name;
  return "<other>";
}

// Every field that the replay of a backlog must rebuild, side by side.
inline void ExpectSameDay(const Day& a, const Day& b) {
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.ScriptName, b.ScriptName);
  EXPECT_EQ(a.Survivors, b.Survivors);
  EXPECT_EQ(a.Inventory, b.Inventory);
  EXPECT_EQ(a.KnownCharacters, b.KnownCharacters);
  EXPECT_EQ(a.HiddenCharacters, b.HiddenCharacters);
  EXPECT_EQ(a.KilledCharas, b.KilledCharas);
  EXPECT_EQ(a.flagMap, b.flagMap);
  EXPECT_EQ(a.EffectInQueue, b.EffectInQueue);
  EXPECT_EQ(a.BG.Name, b.BG.Name);
  EXPECT_EQ(a.Show.Characters.size(), b.Show.Characters.size());
  for (std::size_t i = 0; i < std::min(a.Show.Characters.size(), b.Show.Characters.size()); ++i) {
    EXPECT_EQ(a.Show.Characters[i].Character, b.Show.Characters[i].Character);
    EXPECT_EQ(a.Show.Characters[i].Expression, b.Show.Characters[i].Expression);
  }
  EXPECT_EQ(a.CutIn, b.CutIn);
  EXPECT_EQ(a.LetterEffect, b.LetterEffect);
  EXPECT_EQ(a.karaokeTick.GetState(), b.karaokeTick.GetState());
  EXPECT_EQ(a.karaokeTick.Elapsed(), b.karaokeTick.Elapsed());
  EXPECT_EQ(a.gives, b.gives);
  EXPECT_EQ(a.IsOpen, b.IsOpen);
  EXPECT_EQ(a.OpenPose, b.OpenPose);
  EXPECT_EQ(a.Prey, b.Prey);
  EXPECT_EQ(a.PlayerCharacter, b.PlayerCharacter);
  EXPECT_EQ(a.Chapter, b.Chapter);
  EXPECT_EQ(a.Pick, b.Pick);
  EXPECT_EQ(a.IsDead, b.IsDead);
  EXPECT_EQ(a.ShownMsg, b.ShownMsg);
  EXPECT_EQ(a.ShouldMessageFullyShown, b.ShouldMessageFullyShown);
  EXPECT_EQ(a.backlogHeight, b.backlogHeight);
  ASSERT_EQ(a.music.has_value(), b.music.has_value());
  if (a.music) {
    EXPECT_EQ(a.music->Directory, b.music->Directory);
    EXPECT_EQ(a.music->ID, b.music->ID);
  }
  EXPECT_EQ(a.Scripter.Backlog, b.Scripter.Backlog);
  EXPECT_EQ(a.Scripter.CurrentID(), b.Scripter.CurrentID());
  EXPECT_EQ(a.Scripter.BranchState, b.Scripter.BranchState);
  EXPECT_EQ(a.Scripter.CurrentSkitID, b.Scripter.CurrentSkitID);
  EXPECT_EQ(a.Scripter.TalkedCharas, b.Scripter.TalkedCharas);
  EXPECT_EQ(a.Scripter.PickOption, b.Scripter.PickOption);
  EXPECT_EQ(CurrentLine(a), CurrentLine(b));
}

class DayTest : public storytest::StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    ASSERT_TRUE(game::savedata::global::Load());
    record.Progress = {"day", "1", ""};
    record.PlayerCharacter = "zad";
    record.Chapter = "chapter1";
    record.Survivors = std::vector<game::savedata::Survivor>{Survivor("taki", 10), Survivor("zizo", 20),
                                                              Survivor("moko", 0)};
    record.Inventory = std::vector<game::savedata::Item>{{"milk", true}, {"cake", true}, {"tissue", true}};
  }

  // The in-memory script "day_<name>.csv" for the record's day.
  std::shared_ptr<game::script::DayCsvLoader> Loader(const std::string& text, const std::string& name = "1") {
    auto fs = std::make_shared<game::script::MemoryFs>();
    fs->SetScript("en", "day_" + name + ".csv", text);
    return std::make_shared<game::script::DayCsvLoader>(fs);
  }

  // A day state loaded from the record; it lives on the heap and never moves.
  std::unique_ptr<Day> LoadDay(const std::string& text, bool restart = false) {
    auto d = std::make_unique<Day>();
    d->Loader = Loader(text, record.Progress.Variant.empty() ? record.Progress.SceneID : record.Progress.Variant);
    auto r = d->Load(record, restart);
    EXPECT_TRUE(r) << r.error().Message();
    return d;
  }

  void Tick(Day& d, const engine::RawInput& in = Idle()) {
    engine::SetScriptedInput(in);
    stepper.update = [&] {
      auto r = d.Update();
      ASSERT_TRUE(r) << r.error().Message();
    };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  void Ticks(Day& d, int n, const engine::RawInput& in = Idle()) {
    for (int i = 0; i < n; ++i) Tick(d, in);
  }
  // A mouse click at a screen point: pressed on one tick, released on the next.
  void Click(Day& d, double x, double y) {
    Tick(d, MouseAt(x, y, true));
    Tick(d, MouseAt(x, y, false));
  }
  void Click(Day& d, std::pair<double, double> p) { Click(d, p.first, p.second); }
  // A click on empty space, away from every box.
  void ClickAway(Day& d) { Click(d, 40, 40); }

  // Ends the intro card of a fresh day and lets the first line type out.
  void PassIntro(Day& d) {
    Tick(d);
    ASSERT_TRUE(d.IsIntro);
    ClickAway(d);
    Ticks(d, 5, MouseAt(40, 40));
    ASSERT_FALSE(d.IsIntro);
    Ticks(d, 200, MouseAt(40, 40));
  }
  // A day of one skit of n lines, "<word> 0" on, past its intro and clicked
  // on to line `reach`, each line given 20 ticks to type.
  std::unique_ptr<Day> DayOfLines(int n, int reach, const std::string& word = "line") {
    std::string script = "skit,1\n";
    for (int i = 0; i < n; ++i) script += "m," + word + " " + std::to_string(i) + "\n";
    auto d = LoadDay(script);
    PassIntro(*d);
    for (int i = 0; i < reach; ++i) {
      ClickAway(*d);
      Ticks(*d, 20, MouseAt(40, 40));
    }
    return d;
  }
  // Clicks through lines until the interpreter opens a branch (or gives up).
  void ClickToBranch(Day& d) {
    for (int i = 0; i < 20 && d.Scripter.BranchState == 0; ++i) {
      ClickAway(d);
      Ticks(d, 200, MouseAt(40, 40));
    }
  }

  // Drags an item onto a survivor with the mouse and lets go: the
  // confirmation (status 3) or, for an item without Appeal, the give (4).
  void GiveByMouseTo(Day& d, const std::string& item, const std::string& face) {
    const auto [ix, iy] = ItemCentre(item);
    const auto [fx, fy] = FaceCentre(face);
    Tick(d, MouseAt(ix, iy));
    Tick(d, MouseAt(ix, iy, true));
    Tick(d, MouseAt((ix + fx) / 2, (iy + fy) / 2, true));
    Tick(d, MouseAt(fx, fy, true));
    Tick(d, MouseAt(fx, fy, false));
  }

  // Gives an item to a survivor with the mouse: press on the item, drag
  // onto the survivor, release, and "yes" when asked.
  void GiveByMouse(Day& d, const std::string& item, const std::string& face) {
    const auto [ix, iy] = ItemCentre(item);
    const auto [fx, fy] = FaceCentre(face);
    Tick(d, MouseAt(ix, iy));
    Tick(d, MouseAt(ix, iy, true));
    ASSERT_EQ(d.Pick.SelectedItem, item);
    Tick(d, MouseAt((ix + fx) / 2, (iy + fy) / 2, true));
    Tick(d, MouseAt(fx, fy, true));
    Tick(d, MouseAt(fx, fy, false));
    ASSERT_EQ(d.Pick.SelectedFace, face);
    if (d.PickStatus() == 3) Click(d, Centre(game::layout::day::ConfirmOptions().at("yes")));
    Ticks(d, 60, MouseAt(40, 40));
  }

  game::savedata::Data record;
};

}  // namespace daytest
