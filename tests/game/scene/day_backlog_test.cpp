// A day's record resumes only with a backlog its script could have written:
// every record the game writes along the stand-in days (a slot, the
// automatic save) passes the load check, also after a death and its
// restart and after a load of its own, and a start record given a backlog
// of another path is refused by the check, or plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/fault.hpp"
#include "engine/input.hpp"
#include "game/layout/day/day.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/playable/playable.hpp"
#include "game/scene/day.hpp"
#include "game/scene/game.hpp"
#include "game/scene/play_points.hpp"
#include "game/scene/scene_fixture.hpp"
#include "game/script/script.hpp"
#include "game/scripter/core.hpp"
#include "game/util/input/input.hpp"
#include "scene_driver.hpp"

namespace daybacklogtest {
namespace {

using namespace scenetest;

using game::savedata::Data;
using playpoints::Centre;
using playpoints::FaceCentre;
using playpoints::ItemCentre;

std::unique_ptr<game::scene::Scene> GameOrPlain(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "plain") return std::make_unique<Plain>();
  return game::scene::MakeScene(name, id, variant);
}

// The start records of the days, each with the progress it starts at.
std::vector<Data> StartRecords() {
  std::vector<Data> out;
  for (const std::string data : {"initial", "day2", "day3", "day4_yui", "day4_vuze", "day5_yui", "day5_vuze",
                                 "day5_shimon", "day6", "day7_g", "day7_p"}) {
    auto [record, made] = game::savedata::New(data);
    EXPECT_TRUE(made) << data;
    if (record.Progress.SceneName != "day") record.Progress = {"day", "1", ""};
    out.push_back(record);
  }
  return out;
}

std::string Name(const game::savedata::Progress& p) { return p.Variant.empty() ? p.SceneID : p.Variant; }

class DayBacklog : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    auto& s = game::settings::Current();
    s.Resolution = s.WindowedResolution = "1920x1080";
    s.Lang = "en";
    ASSERT_TRUE(game::util::LoadUIText("en"));
    ASSERT_TRUE(game::resource::Load("en"));
    ASSERT_TRUE(game::savedata::global::Load());
    game::util::input::Reset();
    sm = std::make_unique<SceneManager>(GameOrPlain);
    driver.sm = sm.get();
    ASSERT_TRUE(sm->InitSaveData());
  }
  void TearDown() override {
    engine::ClearScriptedInput();
    game::util::input::Reset();
    SceneTest::TearDown();
  }

  game::scene::Day* Day() const { return dynamic_cast<game::scene::Day*>(sm->Current()); }

  // One tick of the input; a fault ends the test.
  void Tick(const engine::RawInput& in, bool draw = false) {
    engine::SetScriptedInput(in);
    engine::Result<void> r;
    if (auto fault = engine::Trap([&] { r = engine::StepGame(driver, draw); })) FAIL() << "panic: " << fault->message;
    ASSERT_TRUE(r) << r.error().Message();
  }
  // One tick with the pointer at `at`, the left button down or up.
  void Step(std::pair<double, double> at, bool press = false, bool draw = false) {
    engine::RawInput in;
    in.cursor_x = at.first;
    in.cursor_y = at.second;
    in.mouse[int(engine::MouseButton::Left)] = press;
    Tick(in, draw);
  }
  void Click(std::pair<double, double> at) {
    Step(at, true);
    Step(at, false);
  }

  // Gives the most food to the best fed survivor and says yes; starved, the
  // least to the least fed, so that nobody is full at the judge.
  void Give(bool starve) {
    const auto& st = Day()->State();
    std::vector<std::string> faces, items;
    for (const auto& s : st.Survivors) {
      const bool hidden = std::count(st.HiddenCharacters.begin(), st.HiddenCharacters.end(), s.ID) > 0;
      if (s.IsPresent && !hidden && s.ID != st.PlayerCharacter) faces.push_back(s.ID);
    }
    for (const auto& it : st.Inventory) {
      if (it.IsPresent) items.push_back(it.ID);
    }
    ASSERT_FALSE(faces.empty());
    ASSERT_FALSE(items.empty());
    auto food = [&](const std::string& a, const std::string& b) {
      return game::resource::GetItem(a).Effect.Appeal < game::resource::GetItem(b).Effect.Appeal;
    };
    auto fed = [&](const std::string& a, const std::string& b) {
      return st.GetSurvivor(a).first.Appeal < st.GetSurvivor(b).first.Appeal;
    };
    const std::string face = starve ? *std::min_element(faces.begin(), faces.end(), fed)
                                    : *std::max_element(faces.begin(), faces.end(), fed);
    const std::string item = starve ? *std::min_element(items.begin(), items.end(), food)
                                    : *std::max_element(items.begin(), items.end(), food);
    const bool faceFirst = st.Scripter.PickOption == "face-first";
    const auto from = faceFirst ? FaceCentre(face) : ItemCentre(item);
    const auto to = faceFirst ? ItemCentre(item) : FaceCentre(face);
    Step(from);
    Step(from, true);
    Step({(from.first + to.first) / 2, (from.second + to.second) / 2}, true);
    Step(to, true);
    Step(to);
    if (Day() != nullptr && Day()->State().PickStatus() == 3) Click(Centre(game::layout::day::ConfirmOptions().at("yes")));
  }

  // One step of a player of the current day: talks to the first survivor
  // who can be talked to, gives (starved while `starve`) once the line is
  // shown, ends the intro card, or else holds the skip key for a tick.
  void Act(bool starve) {
    const auto& st = Day()->State();
    if (st.IsIntro) return Click({1, 1});
    if (st.Scripter.BranchState == 1 && st.ShouldMessageFullyShown) {
      for (const auto& s : st.Survivors) {
        if (s.IsPresent && st.Scripter.IsTalkable(s.ID)) return Click(FaceCentre(s.ID));
      }
    }
    if (st.Scripter.BranchState == 2 && st.ShouldMessageFullyShown) return Give(starve);
    engine::RawInput in;
    in.cursor_x = in.cursor_y = 1;
    in.keys[int(engine::Key::S)] = true;
    Tick(in);
  }

  // The record in the slot passes the check as it is read back.
  void ExpectWrittenPasses(const std::string& slot, const std::string& where) {
    Data written;
    auto loaded = written.Load(slot);
    ASSERT_TRUE(loaded) << where << ", slot " << slot << ": " << loaded.error().Message() << "\n"
                        << testing::PrintToString(written.Backlog);
    ++checked;
  }

  std::unique_ptr<SceneManager> sm;
  Driver driver;
  int checked = 0;
};

// Stand-in days from their start records, played with their selects and
// gives; the first give of a day starves, so a day that judges nobody full
// dies and restarts at its cue. Wherever the backlog moved the game writes
// the automatic save and a slot, and the slot is loaded and played on where
// a run ended on a command it did not stop at (a jump over a death), and
// now and then elsewhere: every record passes the check.
TEST_F(DayBacklog, EveryRecordTheGameWritesPassesTheCheck) {
  int deaths = 0, loads = 0, runEndLoads = 0;
  for (const Data& start : StartRecords()) {
    const auto& at = start.Progress;
    if (at.SceneID != "1" && at.SceneID != "3" && at.SceneID != "6") continue;
    const std::string where = "day " + Name(at);
    SCOPED_TRACE(where);
    sm->SaveData = start;
    sm->GoTo(at.SceneName, at.SceneID, at.Variant);
    ASSERT_NO_FATAL_FAILURE(Step({1, 1}));
    int gives = 0, changes = 0;
    auto backlog = Day()->State().Scripter.Backlog;
    for (int i = 0; i < 20000 && Day() != nullptr; ++i) {
      const bool giving = Day()->State().Scripter.BranchState == 2 && Day()->State().ShouldMessageFullyShown;
      ASSERT_NO_FATAL_FAILURE(Act(gives == 0));
      gives += giving;
      if (Day() == nullptr) break;
      const auto& st = Day()->State();
      const auto& now = st.Scripter.Backlog;
      if (now == backlog) continue;
      // Only a restart shortens the backlog.
      deaths += now.size() < backlog.size();
      backlog = now;
      // The live record as the game left it (after a death, with the
      // backlog it died with), then the slot, which takes the day's own.
      ASSERT_TRUE(sm->Autosave());
      ASSERT_NO_FATAL_FAILURE(ExpectWrittenPasses("auto", where));
      ASSERT_TRUE(sm->SaveToSlot("1"));
      ASSERT_NO_FATAL_FAILURE(ExpectWrittenPasses("1", where));
      const auto& list = st.Scripter.Scripts();
      const auto last = game::scripter::KeyPosition(now.back(), std::int64_t(list.size()), where);
      const bool runEnded = !game::script::IsContinuous(list[std::size_t(last)]) && !st.destination;
      if (runEnded || ++changes % 24 == 0) {
        ASSERT_TRUE(sm->LoadFromSlot("1"));
        ASSERT_NO_FATAL_FAILURE(Step({1, 1}, false, true));  // drawn once: the load is taken
        ASSERT_NE(Day(), nullptr) << "the load was refused";
        ++loads;
        runEndLoads += runEnded;
      }
    }
    ASSERT_EQ(Day(), nullptr) << "the day never ended";
    // The automatic save of the scene change, as the next scene starts.
    ASSERT_NO_FATAL_FAILURE(ExpectWrittenPasses("auto", where));
    sm->GoTo("plain", "", "");
  }
  EXPECT_EQ(deaths, 2);
  EXPECT_GT(runEndLoads, 0);
  EXPECT_GT(loads, runEndLoads);
  EXPECT_GT(checked, 100);
}

// What the check says of a start record with the backlog: "" when it passes.
std::string Refusal(Data record, std::vector<std::string> backlog) {
  record.Backlog = std::move(backlog);
  auto r = game::savedata::playable::Check(record);
  return r ? "" : r.error().Message();
}

// The start record of each day with every backlog of one key: only the
// first command begins a day, and no day waits for the player there (the
// next test plays day 3's; a play costs a drawer and a few hundred ticks,
// the check alone a fraction of a millisecond).
TEST_F(DayBacklog, AOneKeyBacklogIsRefused) {
  int refused = 0;
  for (const Data& start : StartRecords()) {
    const std::string name = Name(start.Progress);
    SCOPED_TRACE("day " + name);
    auto size = Refusal(start, {"main-999999"});
    ASSERT_NE(size, "");
    for (int k = 0;; ++k) {
      const std::string key = "main-" + std::to_string(k);
      const std::string why = Refusal(start, {key});
      if (why.find(" is none of day script ") != std::string::npos) {
        EXPECT_NE(size.find("\"main-" + std::to_string(k - 1) + "\""), std::string::npos) << size;
        break;
      }
      if (k == 0) {
        EXPECT_EQ(why, "its backlog ends at key \"main-0\", in the middle of a run of day script \"" + name + "\"");
        continue;
      }
      EXPECT_EQ(why, "its backlog key \"" + key + "\" cannot follow the start of day script \"" + name + "\"");
      ++refused;
    }
  }
  EXPECT_GT(refused, 1500);
}

// The refusal of a backlog at its key j.
std::string NotFollowing(const std::vector<std::string>& backlog, std::size_t j, const std::string& name) {
  const std::string key = "its backlog key \"" + backlog[j] + "\"";
  if (j == 0) return key + " cannot follow the start of day script \"" + name + "\"";
  return key + " (key " + std::to_string(j + 1) + " of " + std::to_string(backlog.size()) + ") cannot follow \"" +
         backlog[j - 1] + "\" in day script \"" + name + "\"";
}

// The game's own slot of day 3, its backlog with one key dropped, changed or
// repeated: refused at that key or the next with the check's message (or,
// where all still follow, for ending in the middle of a run), or, where the
// day waits for the player after them, loaded and played. So is the save
// itself.
TEST_F(DayBacklog, ARealBacklogWithAKeyDroppedChangedOrRepeatedIsRefusedOrPlays) {
  Data start;
  for (const Data& r : StartRecords()) {
    if (r.Progress.SceneID == "3") start = r;
  }
  sm->SaveData = start;
  sm->GoTo("day", "3", "");
  // Past the select, the give and the judge.
  for (int i = 0; i < 5000 && Day() != nullptr && Day()->State().Scripter.Backlog.size() < 50; ++i) {
    ASSERT_NO_FATAL_FAILURE(Act(false));
  }
  ASSERT_NE(Day(), nullptr);
  ASSERT_TRUE(sm->SaveToSlot("1"));
  Data saved;
  ASSERT_TRUE(saved.Load("1"));
  const std::vector<std::string> real = saved.Backlog;
  ASSERT_GE(real.size(), 50u);
  sm->GoTo("plain", "", "");

  std::vector<std::vector<std::string>> plays = {real};
  for (std::size_t i = 0; i < real.size(); ++i) {
    SCOPED_TRACE(i);
    auto dropped = real, changed = real, repeated = real;
    dropped.erase(dropped.begin() + std::ptrdiff_t(i));
    changed[i] = "main-" + std::to_string(game::savedata::ParseScriptKey(real[i]).second + 1);
    repeated.insert(repeated.begin() + std::ptrdiff_t(i), real[i]);
    const struct {
      std::vector<std::string> backlog;
      std::vector<std::size_t> at;  // where it may be refused
    } cases[] = {{dropped, {i}}, {changed, {i, i + 1}}, {repeated, {i + 1}}};
    for (const auto& c : cases) {
      const std::string why = Refusal(saved, c.backlog);
      if (why.empty()) {
        plays.push_back(c.backlog);
        continue;
      }
      bool named = why == "its backlog ends at key \"" + c.backlog.back() + "\", in the middle of a run of day script \"3\"";
      for (std::size_t j : c.at) named = named || (j < c.backlog.size() && why == NotFollowing(c.backlog, j, "3"));
      EXPECT_TRUE(named) << why;
    }
  }
  // Nearly all leave a key that cannot follow.
  ASSERT_LT(plays.size(), real.size());

  // A sample of those that pass, each played as a slot for a few hundred
  // ticks with its choices and gives: the first and the last few.
  for (std::size_t p = 0; p < plays.size(); ++p) {
    if (p > 3 && p + 2 < plays.size()) continue;
    SCOPED_TRACE(testing::PrintToString(plays[p]));
    Data record = saved;
    record.Backlog = plays[p];
    ASSERT_TRUE(record.Save("2"));
    ASSERT_TRUE(sm->LoadFromSlot("2"));
    ASSERT_NO_FATAL_FAILURE(Step({1, 1}, false, true));
    ASSERT_NE(Day(), nullptr) << "the load was refused";
    for (int i = 0; i < 300 && Day() != nullptr; ++i) ASSERT_NO_FATAL_FAILURE(Act(false));
    sm->GoTo("plain", "", "");
  }
}

}  // namespace
}  // namespace daybacklogtest
