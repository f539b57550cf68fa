// The real game object driven headless along the stand-in story with
// scripted input, scene after scene: the language menu and the title, a day
// player, a night player and the phone's "next". At every scene change the
// log line, the automatic save's progress and the global record are checked;
// a screenshot of each scene is written for review. Deaths are played where
// a route asks for them: the night's game over and retry, the day's restart
// at its cue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "lib/assets.hpp"
#include "game/constant/language.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/layout/day/day.hpp"
#include "game/layout/title/title.hpp"
#include "game/resource/resource.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/day.hpp"
#include "game/scene/endroll.hpp"
#include "game/scene/frontend_fixture.hpp"
#include "game/scene/launch.hpp"
#include "game/scene/midnight.hpp"
#include "game/scene/night.hpp"
#include "game/scene/play_points.hpp"
#include "game/scene/title.hpp"
#include "game/state/launch/launch.hpp"
#include "game/util/debug.hpp"

namespace frontendtest {
namespace {

namespace sn = game::state::night;
using playpoints::Centre;
using playpoints::FaceCentre;
using playpoints::ItemCentre;



// How the player stumbles in one scene before it wins it.
struct Mishap {
  // Night: the words given, in order, to the questions outside the scold
  // interludes before the player answers with the first allowed word.
  std::vector<std::string> answers{};
  int scolds = 0;  // night: scold interludes expected
  // Night: game overs, each retried. Day: attempts that feed nobody
  // enough, each ending in the day's death and its restart at the cue.
  int deaths = 0;
  std::string reason{};  // night: what each death is of
  std::string feed{};    // day: who is given the best food, in place of the one with the most Appeal
};

// One run of the route tests: where it starts, the scenes it must pass in
// order, the achievements it must give and the objects its record must
// gain. It starts at a developer start record of the data folder (`data`),
// or at a save that an earlier run of the same test wrote by playing (the
// automatic save run `from` kept as `slot`), or, with neither, at the
// language menu. Only what runs from the language menu and their saves
// reach counts as reachable by a player.
struct RouteRun {
  std::string name{};
  std::string data{};
  game::savedata::Progress start{};
  std::vector<game::savedata::Progress> chain{};
  std::set<std::string> achievements{};
  std::map<std::string, Mishap> mishaps{};  // by "<scene> <id>"
  std::set<std::string> objects{};          // keys of the objects table, as saved ("kaiju_")
  std::string from{}, slot{};
  std::map<std::string, std::string> keeps{};  // "<scene> <id>": the slot its automatic save is kept as
};

const std::vector<game::savedata::Progress>& GRouteLastDay() {
  static const std::vector<game::savedata::Progress> chain = {
      {"night", "7", "7g"},       {"midnight", "7", ""},  // the phone takes no variant
      {"basic", "ending_g", ""},  {"basic", "ending_g2", ""}, {"endroll", "g", ""}, {"preface", "", ""},
      {"intro", "", ""},          {"title", "", ""}};
  return chain;
}

const std::vector<game::savedata::Progress> PRouteLastDay(const std::string& post) {
  return {{"night", "7", "7p"},    {"midnight", "7", ""}, {"basic", "ending_p", ""}, {"endroll", "p", ""},
          {"basic", post, ""},     {"preface", "", ""},   {"intro", "", ""},         {"title", "", ""}};
}

const std::vector<game::savedata::Progress> PRouteFromTheShore(const std::string& post) {
  std::vector<game::savedata::Progress> chain = {{"midnight", "6", ""}, {"basic", "chapter3", ""}, {"day", "7", "7p"}};
  const auto last = PRouteLastDay(post);
  chain.insert(chain.end(), last.begin(), last.end());
  return chain;
}

// Every run the tests below play; together the runs from a new game must
// reach every script, scene, object and achievement of the tree (checked
// by the last test).
const std::vector<RouteRun>& Runs() {
  static const std::vector<RouteRun> runs = {
      // Keeps Yui alive, takes the first jewelry box and does not hear the
      // conch, so it takes the g route. The judge takes the first full
      // survivor in the room's order, and Moko stands before Vuze and
      // Shimon: to keep the later days open she is left hungry until the
      // fourth day, the peanuts going to Zizo, the milk and the cherries to
      // Dovu (full for the third day's judge, and taken then).
      {.name = "newcomer",
       .chain = {{"preface", "", ""},         {"intro", "", ""},        {"title", "", ""},       {"basic", "prologue", ""},
                 {"basic", "chapter1", ""},   {"day", "1", ""},         {"night", "1", ""},      {"midnight", "1", ""},
                 {"day", "2", ""},            {"night", "2", ""},       {"midnight", "2", ""},   {"day", "3", ""},
                 {"night", "3", ""},          {"midnight", "3", ""},    {"basic", "chapter2", ""}, {"day", "4", ""},
                 {"night", "4", "yui"},       {"midnight", "4", ""},    {"day", "5", ""},        {"night", "5", "yui"},
                 {"midnight", "5", ""},       {"day", "6", ""},         {"night", "6", ""},      {"midnight", "6", ""},
                 {"basic", "chapter3", ""},   {"day", "7", "7g"},       {"night", "7", "7g"},    {"midnight", "7", ""},
                 {"basic", "ending_g", ""},   {"basic", "ending_g2", ""}, {"endroll", "g", ""},  {"preface", "", ""},
                 {"intro", "", ""},           {"title", "", ""}},
       .achievements = {"CHAPTER_1", "CHAPTER_2", "CHAPTER_3", "AKARI_EATS_CAKE", "ENDING_G"},
       .mishaps = {{"day 1", {{}, 0, 0, "", "zizo"}},
                   {"night 1", {{"no", "no"}, 1, 1, "wrong_answer"}},
                   {"day 2", {{}, 0, 0, "", "dovu"}},
                   {"day 3", {{}, 0, 0, "", "dovu"}},
                   {"night 3", {{"koreni"}}},
                   {"night 6", {{"no"}}}},
       .objects = {"omamori_", "camera_", "cookie_", "jewelrybox_a", "beanie_", "kaiju_", "horagai_g", "sunglasses_",
                   "concealer_", "handmirror_g"},
       .keeps = {{"night 3", "3"}, {"day 4", "4"}, {"night 6", "6"}}},
      // The newcomer's sixth night again, the conch heard: the p route. The
      // last night first refuses ("no" leads to death), retries, stays and
      // looks into the mirror.
      {.name = "the conch heard",
       .start = {"night", "6", ""},
       .chain = PRouteFromTheShore("postend_atonement"),
       .achievements = {"CHAPTER_3", "ENDING_ATONEMENT", "DIE_TWICE"},
       .mishaps = {{"night 6", {{"yes"}}}, {"night 7", {{"no"}, 0, 1, "wrong_answer"}}},
       .objects = {"horagai_p", "sunglasses_", "concealer_", "handmirror_atonement"},
       .from = "newcomer",
       .slot = "6",
       .keeps = {{"night 7", "7"}}},
      {.name = "the mirror turned away",
       .start = {"night", "7", "7p"},
       .chain = {{"midnight", "7", ""}, {"basic", "ending_p", ""}, {"endroll", "p", ""}, {"basic", "postend_suicide", ""},
                 {"preface", "", ""},   {"intro", "", ""},          {"title", "", ""}},
       .achievements = {"ENDING_SUICIDE"},
       .mishaps = {{"night 7", {{"yes", "wasuretai"}}}},
       .objects = {"handmirror_suicide"},
       .from = "the conch heard",
       .slot = "7"},
      // The newcomer's fourth day again, the rolled omelette given to
      // Vuze: she is spared and Yui taken, then Vuze on the fifth day, when
      // nobody is full.
      {.name = "Vuze fed",
       .start = {"day", "4", ""},
       .chain = {{"night", "4", "vuze"}, {"midnight", "4", ""}, {"day", "5", ""}, {"night", "5", "vuze"},
                 {"midnight", "5", ""}},
       .achievements = {"ATTEMPT_VUZE"},
       .mishaps = {{"day 4", {{}, 0, 0, "", "vuze"}}},
       .objects = {"kaiju_"},
       .from = "newcomer",
       .slot = "4",
       .keeps = {{"day 5", "5"}}},
      // Its fifth day again, the pickled radish given to Shimon: with Vuze
      // and Yui gone he is the first full survivor at the judge.
      {.name = "Shimon fed",
       .start = {"day", "5", ""},
       .chain = {{"night", "5", "shimon"}, {"midnight", "5", ""}},
       .achievements = {"ATTEMPT_SHIMON"},
       .mishaps = {{"day 5", {{}, 0, 0, "", "shimon"}}},
       .from = "Vuze fed",
       .slot = "5"},
      // The other box completes the collection of every playthrough.
      {.name = "the other jewelry box",
       .start = {"night", "3", ""},
       .chain = {{"midnight", "3", ""}},
       .achievements = {"OWN_ALL_OBJECTS"},
       .mishaps = {{"night 3", {{"betsunomo"}}}},
       .objects = {"jewelrybox_b"},
       .from = "newcomer",
       .slot = "3"},
      // Developer start records: each a part of the story on its own.
      {.name = "g route's last day",
       .data = "day7_g",
       .start = {"day", "7", "7g"},
       .chain = GRouteLastDay(),
       .achievements = {"ENDING_G"},
       .objects = {"handmirror_g"}},
      {.name = "day 3 that kills",
       .data = "day3",
       .start = {"day", "3", ""},
       .chain = {{"night", "3", ""}, {"midnight", "3", ""}, {"basic", "chapter2", ""}, {"day", "4", ""}},
       .achievements = {"CHAPTER_2"},
       .mishaps = {{"day 3", {{}, 0, 1, ""}}},
       .objects = {"jewelrybox_a", "beanie_"}},
      {.name = "day 6 that kills",
       .data = "day6",
       .start = {"day", "6", ""},
       .chain = {{"night", "6", ""}, {"midnight", "6", ""}, {"basic", "chapter3", ""}, {"day", "7", "7g"}},
       .achievements = {"CHAPTER_3"},
       .mishaps = {{"day 6", {{}, 0, 1, ""}}, {"night 6", {{"no"}}}},
       .objects = {"horagai_g", "sunglasses_", "concealer_"}},
      {.name = "p route with the mirror",
       .data = "day7_p",
       .start = {"day", "7", "7p"},
       .chain = PRouteLastDay("postend_atonement"),
       .achievements = {"ENDING_ATONEMENT"},
       .mishaps = {{"night 7", {{"no"}, 0, 1, "wrong_answer"}}},
       .objects = {"handmirror_atonement"}},
      {.name = "p route without the mirror",
       .data = "day7_p",
       .start = {"day", "7", "7p"},
       .chain = PRouteLastDay("postend_suicide"),
       .achievements = {"ENDING_SUICIDE"},
       .mishaps = {{"night 7", {{"yes", "wasuretai"}}}},
       .objects = {"handmirror_suicide"}},
      {.name = "Vuze fed on day 4",
       .data = "day4_vuze",
       .start = {"day", "4", ""},
       .chain = {{"night", "4", "vuze"}, {"midnight", "4", ""}, {"day", "5", ""}, {"night", "5", "vuze"},
                 {"midnight", "5", ""},  {"day", "6", ""}},
       .achievements = {"ATTEMPT_VUZE"},
       .mishaps = {{"day 4", {{}, 0, 0, "", "vuze"}}},
       .objects = {"kaiju_"}},
      {.name = "Shimon fed on day 5",
       .data = "day5_shimon",
       .start = {"day", "5", ""},
       .chain = {{"night", "5", "shimon"}, {"midnight", "5", ""}, {"day", "6", ""}},
       .achievements = {"ATTEMPT_SHIMON"},
       .mishaps = {{"day 5", {{}, 0, 0, "", "shimon"}}}},
  };
  return runs;
}

// Whether a run plays from a new game: from the language menu, or from a
// save that such a run kept earlier in the table.
bool FromNewGame(const RouteRun& run) {
  if (!run.data.empty()) return false;
  if (run.from.empty()) return true;
  for (const auto& earlier : Runs()) {
    if (&earlier == &run) break;
    if (earlier.name != run.from) continue;
    const auto kept = earlier.keeps.find(run.start.SceneName + " " + run.start.SceneID);
    return FromNewGame(earlier) && kept != earlier.keeps.end() && kept->second == run.slot;
  }
  return false;
}

const RouteRun& RunNamed(const std::string& name) {
  for (const auto& r : Runs()) {
    if (r.name == name) return r;
  }
  ADD_FAILURE() << "no run " << name;
  return Runs().front();
}



std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string TreeText(const std::string& path) {
  auto bytes = lib::ReadFile(path);
  EXPECT_TRUE(bytes) << path;
  return bytes ? std::string(bytes->begin(), bytes->end()) : "";
}

// The rows of every English script of the tree that start with a keyword,
// split at commas (the rows looked for hold no quoted fields).
std::vector<std::vector<std::string>> TreeRows(const std::string& keyword) {
  std::vector<std::vector<std::string>> out;
  for (const auto& pattern : {"scripts/prod/en/*.csv", "scripts/prod/en/basic/*.csv"}) {
    for (const auto& file : lib::Glob(lib::FsPath(pattern))) {
      std::istringstream in(TreeText(file));
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.starts_with(keyword + ",")) continue;
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, ',');) row.push_back(f);
        if (line.back() == ',') row.push_back("");
        out.push_back(row);
      }
    }
  }
  return out;
}

// The achievements the tree's scripts give.
std::set<std::string> TreeAchievements() {
  std::set<std::string> out;
  for (const auto& row : TreeRows("achieve")) {
    if (row.size() > 1) out.insert(row[1]);
  }
  return out;
}

// The achievements the global record gives by itself: for owning every
// object of every playthrough, for dying twice by night.
std::set<std::string> RecordAchievements() { return {"OWN_ALL_OBJECTS", "DIE_TWICE"}; }

// The keys of the objects table, as a record writes them.
std::set<std::string> TreeObjects() {
  std::set<std::string> out;
  std::istringstream in(TreeText(lib::FsPath("scripts/prod/en/objects.csv")));
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, variant;
    std::getline(fields, id, ',');
    std::getline(fields, variant, ',');
    if (!id.empty()) out.insert(id + "_" + variant);
  }
  return out;
}

class RoutePlay : public FrontendTest {
 protected:
  RoutePlay() : FrontendTest(game::scene::MakeScene) {}
  void SetUp() override {
    FrontendTest::SetUp();
    ASSERT_TRUE(game::resource::Load("en"));
    logPath = (dir / "route.log").string();
    ASSERT_TRUE(engine::OpenLogFile(logPath));
    // The answer boxes' places and drift replay alike whatever ran before.
    engine::random::Seed(23);
    Step();  // makes the scene manager, which opens the language menu
    scene = sm().Current();
  }
  void TearDown() override {
    engine::CloseLogFile();
    FrontendTest::TearDown();
  }

  // Starts a new game at a start-of-day record of the data folder.
  void Begin(const std::string& data, const game::savedata::Progress& at) {
    auto [record, made] = game::savedata::New(data);
    ASSERT_TRUE(made) << made.error().Message();
    sm().SaveData = record;
    sm().SaveData.Progress = at;
    sm().GoTo(at.SceneName, at.SceneID, at.Variant);
    scene = sm().Current();
    this->at = at;
    Step(true);
  }

  bool Left() { return sm().Current() != scene; }
  // Steps until the scene changes or n ticks have passed.
  void Steps(int n, double x, double y, bool press = false) {
    raw = engine::RawInput{};
    raw.cursor_x = x;
    raw.cursor_y = y;
    raw.mouse[int(engine::MouseButton::Left)] = press;
    for (int i = 0; i < n && !Left(); ++i) Step();
  }
  void Press(std::pair<double, double> p) {
    Steps(1, p.first, p.second, true);
    Steps(1, p.first, p.second, false);
  }

  // What every scene change leaves behind: the log line, the autosave at the
  // new scene, the global record holding every owned object.
  // The end roll and the front-end screens leave without a save, so the
  // record still names the last saved scene.
  // (The old scene is gone by now: only its address is compared.)
  void ExpectChangedTo(const game::savedata::Progress& to, bool wasSaved = true) {
    SCOPED_TRACE(to.SceneName + " " + to.SceneID + " " + to.Variant);
    ASSERT_TRUE(Left()) << "the scene never left";
    scene = sm().Current();
    const auto log = ReadFile(logPath);
    EXPECT_NE(log.find("scene changed: " + to.SceneName + " " + to.SceneID), std::string::npos);
    if (!wasSaved) {
      EXPECT_EQ(sm().SaveData.Progress, unsavedProgress);
      Step(true);
      ASSERT_NE(sm().Current(), nullptr);
      Screenshot(ShotName() + std::to_string(++shots) + "_" + to.SceneName + "_" + to.SceneID);
      return;
    }
    EXPECT_EQ(sm().SaveData.Progress, to);
    chapterAt[to.SceneName + " " + to.SceneID] = sm().SaveData.Chapter;
    game::savedata::Data saved;
    // Every save the game writes on the way can be resumed.
    auto r = saved.Load("auto", game::savedata::playable::Check);
    ASSERT_TRUE(r) << r.error().Message();
    EXPECT_EQ(saved.Progress, to);
    if (const auto keep = keeps.find(to.SceneName + " " + to.SceneID); keep != keeps.end()) {
      fs::copy_file(game::savedata::Dir() + "/auto.json", game::savedata::Dir() + "/" + keep->second + ".json",
                    fs::copy_options::overwrite_existing);
    }
    const auto& objects = game::savedata::global::ObjectMap();
    for (const auto& [key, count] : saved.ObjectMap) {
      if (count != 0) {
        EXPECT_TRUE(objects.count(key.String()) > 0) << key.String();
      }
    }
    // The next scene must load from what was saved.
    Step(true);
    ASSERT_NE(sm().Current(), nullptr);
    Screenshot(ShotName() + std::to_string(++shots) + "_" + to.SceneName + "_" + to.SceneID + to.Variant);
  }

  // Clicks through lines, talks to whoever can be talked to, gives the best
  // food to the present survivor with the most Appeal and says yes. The
  // first plan.deaths times it picks, it gives the worst food to the least
  // fed instead, so nobody is full at the judge and the day kills; each
  // death must restart the day at its cue.
  void PlayDay(const Mishap& plan = {}, int rounds = 600) {
    auto* day = dynamic_cast<game::scene::Day*>(sm().Current());
    ASSERT_NE(day, nullptr);
    int deaths = 0, starved = 0;
    bool gameoverShot = false;
    std::optional<std::pair<std::vector<game::savedata::Item>, std::vector<game::savedata::Survivor>>> atCue;
    for (int round = 0; round < rounds && !Left(); ++round) {
      const auto& st = day->State();
      const auto backlog = st.Scripter.Backlog.size();
      const auto branch = st.Scripter.BranchState;
      bool acted = false;
      if (branch == 1 && st.ShouldMessageFullyShown) {
        for (const auto& s : st.Survivors) {
          if (s.IsPresent && st.Scripter.IsTalkable(s.ID)) {
            Press(FaceCentre(s.ID));
            Steps(100, 1, 1);
            acted = true;
            break;
          }
        }
      } else if (branch == 2 && st.ShouldMessageFullyShown) {
        if (!atCue) atCue.emplace(st.Inventory, st.Survivors);
        const bool starve = starved < plan.deaths;
        starved += starve;
        ASSERT_NO_FATAL_FAILURE(Give(*day, starve, plan.feed));
        acted = true;
      }
      if (!acted) {
        Press({1, 1});
        for (int i = 0; i < 100 && !Left() && st.Scripter.Backlog.size() >= backlog; ++i) {
          Steps(1, 1, 1);
          if (Left()) break;  // the day is gone once its last tick ends
          if (!gameoverShot && st.InterruptTick.GetState() == "gameover") {
            gameoverShot = true;
            Step(true);
            Screenshot(ShotName() + std::to_string(shots) + "_day_" + at.SceneID + "_gameover");
          }
        }
      }
      // A restart cuts the backlog back to the cue; nothing else shortens it.
      if (!Left() && st.Scripter.Backlog.size() < backlog) {
        ++deaths;
        ASSERT_LE(deaths, plan.deaths) << "the day died unasked at " << st.Scripter.CurrentID();
        ASSERT_NO_FATAL_FAILURE(ExpectRestartedAtCue(*day, *atCue));
      }
    }
    EXPECT_EQ(deaths, plan.deaths) << "the day never died";
  }
  // The day again from the first line after its cue, as it stood there
  // before the fatal gift: no scene change, no save.
  void ExpectRestartedAtCue(const game::scene::Day& day,
                            const std::pair<std::vector<game::savedata::Item>, std::vector<game::savedata::Survivor>>& atCue) {
    const auto& st = day.State();
    const auto& list = st.Scripter.Scripts();
    const auto cue = std::find_if(list.begin(), list.end(),
                                  [](const auto& c) { return std::holds_alternative<game::script::Cue>(c); });
    ASSERT_NE(cue, list.end());
    const auto cuePos = std::int64_t(cue - list.begin());
    const auto now = st.Scripter.CurrentID();
    ASSERT_GT(now, cuePos);
    ASSERT_LT(now, std::int64_t(list.size()));
    EXPECT_TRUE(game::script::IsContinuous(list[std::size_t(now)]));
    for (auto i = cuePos + 1; i < now; ++i) EXPECT_FALSE(game::script::IsContinuous(list[std::size_t(i)])) << i;
    EXPECT_FALSE(st.IsDead);
    EXPECT_EQ(st.Inventory, atCue.first);
    EXPECT_EQ(st.Survivors, atCue.second);
    EXPECT_EQ(sm().Current(), &day);
    EXPECT_EQ(Count(ReadFile(logPath), "scene changed: "), changes);
    EXPECT_EQ(sm().SaveData.Progress, at);
    EXPECT_EQ(AutosaveBytes(), autosaveAtStart) << "saved on the way";
    Step(true);
    Screenshot(ShotName() + std::to_string(shots) + "_day_" + at.SceneID + "_restarted");
  }
  void Give(game::scene::Day& day, bool starve = false, const std::string& feed = "") {
    const auto& st = day.State();
    std::string face, item;
    int best = starve ? 1 << 30 : -1;
    for (const auto& s : st.Survivors) {
      if (!s.IsPresent || s.ID == st.PlayerCharacter) continue;
      if (!starve && s.ID == feed) {
        face = s.ID;
        break;
      }
      if (starve ? s.Appeal < best : s.Appeal > best) best = s.Appeal, face = s.ID;
      // Somebody full already would be chosen at the judge.
      if (starve) {
        ASSERT_FALSE(s.IsFull()) << s.ID;
      }
    }
    int appeal = starve ? 1 << 30 : -1;
    for (const auto& it : st.Inventory) {
      const int a = game::resource::GetItem(it.ID).Effect.Appeal;
      if (it.IsPresent && (starve ? a < appeal : a > appeal)) appeal = a, item = it.ID;
    }
    ASSERT_FALSE(face.empty());
    ASSERT_FALSE(item.empty());
    const bool faceFirst = st.Scripter.PickOption == "face-first";
    const auto from = faceFirst ? FaceCentre(face) : ItemCentre(item);
    Steps(1, from.first, from.second);
    Steps(1, from.first, from.second, true);
    // A drop goes to the first box the dragged picture touches (the
    // script's own options first, then the room's order), not to the one
    // under the pointer: a tall face dropped on a small item's centre may
    // also touch a neighbour that the day takes first. So the drop is made
    // where the day takes the meant target.
    const auto& box = faceFirst ? game::resource::AllItems().at(item).Position : game::resource::AllFaces().at(face).Position;
    const std::string& meant = faceFirst ? item : face;
    std::optional<std::pair<double, double>> to;
    for (double fy : {0.5, 0.3, 0.7, 0.1, 0.9}) {
      for (double fx : {0.5, 0.3, 0.7, 0.1, 0.9}) {
        const double x = std::floor(double(box.Left.ToInt()) + fx * double(box.Right.ToInt() - box.Left.ToInt()));
        const double y = std::floor(double(box.Top.ToInt()) + fy * double(box.Bottom.ToInt() - box.Top.ToInt()));
        Steps(1, x, y, true);
        if ((faceFirst ? st.GetHoveredItem() : st.GetHoveredSD()) == meant) to.emplace(x, y);
        if (to) break;
      }
      if (to) break;
    }
    ASSERT_TRUE(to) << "no drop point gives " << item << " to " << face;
    Steps(1, to->first, to->second, false);
    if (!Left() && st.PickStatus() == 3) Press(Centre(game::layout::day::ConfirmOptions().at("yes")));
    Steps(60, 1, 1);
  }

  static std::string FirstAllowed(const sn::Night& s) {
    for (const auto& c : s.Scripter.Candidates) {
      if (c.IsAllowed && c.ID != "nop") return c.ID;
    }
    return "";
  }

  // Answers every question once it is fully shown: first the plan's words
  // (outside the scold interludes), then the first allowed word. Each
  // answer is pressed and released on a point of its own box alone, and
  // the night must take exactly that word, in time. A death is allowed only
  // as often as planned: the game over is retried.
  void PlayNight(const Mishap& plan = {}) {
    auto* night = dynamic_cast<game::scene::Night*>(sm().Current());
    ASSERT_NE(night, nullptr);
    std::deque<std::string> words(plan.answers.begin(), plan.answers.end());
    const int deathsBefore = game::savedata::global::Get().NightDeathCount;
    int deaths = 0, scolds = 0;
    bool inScold = false, pressed = false;
    std::string want;  // pressed, answered on the release
    double x = 960, y = 540;
    for (int ticks = 0; ticks < 60000 && !Left(); ++ticks) {
      const auto& s = night->State();
      if (s.Scripter.PlayingMisc() != inScold) {
        inScold = !inScold;
        if (inScold) {
          ++scolds;
          ASSERT_LE(scolds, plan.scolds) << "scolded for " << s.Scripter.ScoldReason << " after " << s.Whisper.FullMsg;
        }
      }
      if (s.Death.Status != sn::DeathStatusAlive) {
        ASSERT_LT(deaths, plan.deaths) << "died of " << s.Death.Reason << " at " << s.Whisper.FullMsg;
        EXPECT_EQ(s.Death.Reason, plan.reason);
        ++deaths;
        ASSERT_NO_FATAL_FAILURE(RetryNight(*night, deathsBefore + deaths));
        pressed = inScold = false;
        want.clear();
        continue;
      }
      bool press = false;
      if (pressed) {
        // The release, on the word where it has drifted to.
        if (auto t = want.empty() ? std::nullopt : playpoints::AnswerPoint(s, want)) x = t->first, y = t->second;
      } else if (s.IsIntro) {
        x = 960, y = 540;
        press = s.IntroTick.GetState().empty() && s.IntroTick.Elapsed() >= 2;
      } else if (s.Answer.ID.empty() && s.Whisper.Status == sn::FullyVisible && s.Scripter.IsQuestion) {
        want = !inScold && !words.empty() ? words.front() : FirstAllowed(s);
        const auto& cs = s.Scripter.Candidates;
        ASSERT_TRUE(std::any_of(cs.begin(), cs.end(), [&](const auto& c) { return c.ID == want; }))
            << want << " is not offered at " << s.Whisper.FullMsg;
        if (auto t = playpoints::AnswerPoint(s, want)) {
          x = t->first, y = t->second, press = true;
        } else {
          want.clear();
        }
      }
      const bool release = pressed;
      Steps(1, x, y, press);
      pressed = press;
      if (release && !want.empty() && !Left()) {
        ASSERT_EQ(s.Answer.ID, want) << "meant for " << s.Whisper.FullMsg;
        EXPECT_NE(s.Answer.Timing, sn::FloatingIn) << want;
        if (!inScold && !words.empty()) words.pop_front();
        want.clear();
      }
    }
    EXPECT_TRUE(words.empty()) << "never asked for " << words.size() << " planned answers";
    EXPECT_EQ(scolds, plan.scolds);
    EXPECT_EQ(deaths, plan.deaths);
  }

  // From a death to the night's new attempt: the game over counts the death
  // in the global record (in memory and on disk), its retry button plays
  // the night again from its intro with no scold, no scene change and no
  // save.
  void RetryNight(game::scene::Night& night, int globalDeaths) {
    const auto& s = night.State();
    for (int i = 0; i < 400 && s.Death.Status != sn::DeathStatusGameover; ++i) Steps(1, 10, 10);
    ASSERT_EQ(s.Death.Status, sn::DeathStatusGameover);
    EXPECT_EQ(game::savedata::global::Get().NightDeathCount, globalDeaths);
    auto onDisk = game::savedata::global::Decode(ReadFile(game::savedata::Dir() + "/global.json"));
    ASSERT_TRUE(onDisk) << onDisk.error().Message();
    EXPECT_EQ(onDisk->NightDeathCount, globalDeaths);

    // The button takes a click only after a while.
    const auto reset = Centre(game::layout::day::Box{405, 380, 555, 430});
    for (int i = 0; i < 200 && s.Death.Tick.Elapsed() <= sn::GAMEOVER_RESET_DELAY + 1; ++i) {
      Steps(1, reset.first, reset.second);
    }
    Step(true);
    Screenshot(ShotName() + std::to_string(shots) + "_night_" + at.SceneID + "_gameover");
    Press(reset);
    ASSERT_EQ(sm().Current(), &night);
    EXPECT_TRUE(s.IsIntro);
    EXPECT_EQ(s.Death.Status, sn::DeathStatusAlive);
    EXPECT_TRUE(s.Scolds.empty());
    EXPECT_FALSE(s.Scripter.PlayingMisc());
    EXPECT_EQ(Count(ReadFile(logPath), "scene changed: "), changes);
    EXPECT_EQ(sm().SaveData.Progress, at);
    EXPECT_EQ(AutosaveBytes(), autosaveAtStart) << "saved on the way";
  }

  // The phone's home screen: down twice, right twice to "next", Z.
  void PlayMidnightNext() {
    ASSERT_NE(dynamic_cast<game::scene::Midnight*>(sm().Current()), nullptr);
    raw = engine::RawInput{};
    Idle(40);
    Step(true);
    Screenshot(ShotName() + std::to_string(shots) + "_midnight_" + at.SceneID + "_home");
    for (auto key : {engine::Key::ArrowDown, engine::Key::ArrowDown, engine::Key::ArrowRight, engine::Key::ArrowRight,
                     engine::Key::Z}) {
      raw.keys[int(key)] = true;
      Step();
      raw.keys[int(key)] = false;
      Step();
    }
    for (int i = 0; i < 400 && !Left(); ++i) Step();
  }

  // A story scene: clicks through its lines, touches the glass where it is
  // asked and holds the hand through a squeeze.
  void PlayBasic() {
    auto* basic = dynamic_cast<game::scene::Basic*>(sm().Current());
    ASSERT_NE(basic, nullptr);
    using game::constant::pixel::NightPixel;
    const double fx = double(NightPixel(152).ToInt()), fy = double(NightPixel(78).ToInt());
    for (int round = 0; round < 3000 && !Left(); ++round) {
      const auto& st = basic->State();
      if (!st.IsInitialExecuted) {
        Steps(1, fx, fy);
      } else if (!st.SqueezeStep.empty() || std::holds_alternative<game::script::Squeeze>(st.Scripter.Current())) {
        Steps(1, fx, fy, true);
      } else if (std::holds_alternative<game::script::Finger>(st.Scripter.Current())) {
        Steps(40, fx, fy);
        Press({fx, fy});
      } else {
        Press({fx, fy});
        Steps(30, fx, fy);
      }
    }
  }

  // Plays from the current scene along the expected chain of scenes.
  void PlayChain(const std::vector<game::savedata::Progress>& chain) {
    for (const auto& to : chain) {
      SCOPED_TRACE("towards " + to.SceneName + " " + to.SceneID + " " + to.Variant);
      ASSERT_NO_FATAL_FAILURE(PlayScene());
      ASSERT_NO_FATAL_FAILURE(ExpectChangedTo(to, lastSaves));
      at = to;
    }
  }
  // Plays the current scene until it leaves, with the mishap planned for it.
  void PlayScene() {
    {
      auto* cur = sm().Current();
      const bool saves = dynamic_cast<game::scene::Savable*>(cur) != nullptr;
      unsavedProgress = sm().SaveData.Progress;
      changes = Count(ReadFile(logPath), "scene changed: ");
      autosaveAtStart = AutosaveBytes();
      const auto planned = mishaps.find(at.SceneName + " " + at.SceneID);
      const Mishap plan = planned == mishaps.end() ? Mishap{} : planned->second;
      if (dynamic_cast<game::scene::Day*>(cur)) {
        ASSERT_NO_FATAL_FAILURE(PlayDay(plan));
      } else if (dynamic_cast<game::scene::Night*>(cur)) {
        ASSERT_NO_FATAL_FAILURE(PlayNight(plan));
      } else if (dynamic_cast<game::scene::Midnight*>(cur)) {
        ASSERT_NO_FATAL_FAILURE(PlayMidnightNext());
      } else if (dynamic_cast<game::scene::Basic*>(cur)) {
        ASSERT_NO_FATAL_FAILURE(PlayBasic());
      } else if (dynamic_cast<game::scene::Launch*>(cur)) {
        ASSERT_NO_FATAL_FAILURE(PickLanguage("en"));
      } else if (dynamic_cast<game::scene::Title*>(cur)) {
        ASSERT_NO_FATAL_FAILURE(StartNewGame());
      } else if (dynamic_cast<game::scene::Endroll*>(cur)) {
        for (int i = 0; i < 40000 && !Left(); i += 20) {
          Press({10, 10});
          Steps(18, 10, 10);
        }
      } else {
        // The front-end screens between an ending and the title: click on.
        for (int i = 0; i < 4000 && !Left(); i += 20) {
          Press({10, 10});
          Steps(18, 10, 10);
        }
      }
      lastSaves = saves;
    }
  }

  // The language menu of a fresh configuration folder: a click on the row.
  void PickLanguage(const std::string& lang) {
    const auto& langs = game::constant::AllLanguages;
    const auto row = std::find_if(langs.begin(), langs.end(), [&](const auto& l) { return l.ID == lang; });
    ASSERT_NE(row, langs.end());
    const auto p = Centre(game::state::launch::OptionBoxes().at(std::size_t(row - langs.begin())));
    Steps(1, p.first, p.second);
    Step(true);
    Screenshot(ShotName() + std::to_string(shots) + "_launch");
    Press(p);
    for (int i = 0; i < 60 && !Left(); ++i) Steps(1, p.first, p.second);
    EXPECT_EQ(game::settings::Current().Lang, lang);
  }

  // The title's start and its question answered yes: a fresh record of the
  // start data, nothing saved yet.
  void StartNewGame() {
    auto* title = dynamic_cast<game::scene::Title*>(sm().Current());
    ASSERT_NE(title, nullptr);
    Steps(5, 10, 10);
    const auto start = Centre(game::layout::title::LaunchMenu().at("start"));
    Steps(1, start.first, start.second);
    Press(start);
    ASSERT_TRUE(title->State().Confirm);
    Step(true);
    Screenshot(ShotName() + std::to_string(shots) + "_title_newgame");
    const auto yes = Centre(game::layout::day::ConfirmOptions().at("yes"));
    Steps(1, yes.first, yes.second);
    Press(yes);
    ASSERT_TRUE(Left());
    auto [fresh, made] = game::savedata::New("initial");
    ASSERT_TRUE(made) << made.error().Message();
    EXPECT_EQ(sm().SaveData.Inventory, fresh.Inventory);
    EXPECT_EQ(sm().SaveData.Survivors, fresh.Survivors);
    EXPECT_FALSE(fs::exists(game::savedata::Dir() + "/auto.json"));
    unsavedProgress = fresh.Progress;
  }

  bool lastSaves = true;

  // Plays a run of the table from its start, then checks the achievements
  // of the tree's scripts and of the global record it gave and the objects
  // its record gained.
  void PlayRun(const RouteRun& run) {
    SCOPED_TRACE(run.name);
    mishaps = run.mishaps;
    keeps = run.keeps;
    const auto logFrom = ReadFile(logPath).size();
    if (!run.data.empty()) {
      ASSERT_NO_FATAL_FAILURE(Begin(run.data, run.start));
    } else if (!run.from.empty()) {
      ASSERT_NO_FATAL_FAILURE(LoadKept(run.slot, run.start));
    }
    const auto before = Owned();
    ASSERT_NO_FATAL_FAILURE(PlayChain(run.chain));
    std::set<std::string> gained;
    for (const auto& key : Owned()) {
      if (!before.count(key)) gained.insert(key);
    }
    EXPECT_EQ(gained, run.objects);
    std::set<std::string> given;
    std::istringstream log(ReadFile(logPath).substr(logFrom));
    auto tracked = TreeAchievements();
    tracked.merge(RecordAchievements());
    for (std::string line; std::getline(log, line);) {
      for (const std::string mark : {"achievement set: ", "failed to set achievement: "}) {
        const auto at = line.find(mark);
        if (at == std::string::npos) continue;
        const std::string name = line.substr(at + mark.size());
        if (tracked.count(name)) given.insert(name);
      }
    }
    EXPECT_EQ(given, run.achievements);
  }
  // The objects the live record owns (a count above 0).
  std::set<std::string> Owned() {
    std::set<std::string> out;
    for (const auto& [key, count] : sm().SaveData.ObjectMap) {
      if (count > 0) out.insert(key.String());
    }
    return out;
  }
  // Loads a slot that an earlier run kept, as the load window does: no
  // automatic save on the way.
  void LoadKept(const std::string& slot, const game::savedata::Progress& at) {
    unsavedProgress = at;
    auto loaded = sm().LoadFromSlot(slot);
    ASSERT_TRUE(loaded) << loaded.error().Message();
    ASSERT_NO_FATAL_FAILURE(ExpectChangedTo(at, false));
    this->at = at;
  }
  std::map<std::string, std::string> chapterAt;  // the record's chapter on entering "<scene> <id>"

  static std::string ShotName() {
    return std::string("route_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
  }

  std::string logPath;
  game::savedata::Progress unsavedProgress;
  game::savedata::Progress at;  // the scene being played, as the chain names it
  std::size_t changes = 0;      // scene changes logged when it began
  std::string autosaveAtStart;  // the automatic save when it began
  static std::string AutosaveBytes() {
    const auto path = game::savedata::Dir() + "/auto.json";
    return fs::exists(path) ? ReadFile(path) : "";
  }
  std::map<std::string, Mishap> mishaps;       // by "<scene> <id>"
  std::map<std::string, std::string> keeps;  // by "<scene> <id>"
  game::scene::Scene* scene = nullptr;
  int shots = 0;
};

// A newcomer from the language menu of a fresh configuration folder
// through the title's new game and every scene to the title again, along
// the g route. On the way it dies once in the first night (a wrong word
// scolded, the question asked again and the wrong word again) and retries
// it. Then the saves it kept on the way are played again as another player
// would: the conch heard (the p route, with the mirror and, from its last
// night, without it), the fourth day feeding Vuze (her nights, and from its
// fifth day Shimon's) and the other jewelry box. Together
// they own every object of the table, so the global record gives its
// achievement for that.
TEST_F(RoutePlay, EveryEndingFromOneNewGameAndTheSavesItKept) {
  ASSERT_NE(dynamic_cast<game::scene::Launch*>(sm().Current()), nullptr);
  // As a fresh settings file has it: the pick must load English for the
  // rest of the run.
  game::settings::Current().Lang = std::string(game::settings::DefaultLang);
  ASSERT_TRUE(game::util::LoadUIText(game::settings::Current().Lang));
  ASSERT_TRUE(game::resource::Load(game::settings::Current().Lang));
  ASSERT_EQ(game::util::GetLocalizedText("confirm", "exit-title_yes"), "はい");
  ASSERT_NO_FATAL_FAILURE(PlayRun(RunNamed("newcomer")));
  // The chapter cards set the header's chapter for the days that follow.
  for (const auto& [scene, chapter] : std::vector<std::pair<std::string, std::string>>{
           {"basic chapter1", "prologue"}, {"day 1", "1"}, {"day 3", "1"}, {"day 4", "2"}, {"day 6", "2"}, {"day 7", "3"}}) {
    EXPECT_EQ(chapterAt[scene], chapter) << scene;
  }
  EXPECT_EQ(game::util::GetLocalizedText("confirm", "exit-title_yes"), "Yes");
  EXPECT_EQ(std::filesystem::path(game::savedata::Dir()).filename(), "en") << game::savedata::Dir();
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "g");
  // The developer start records are records of later points of the same
  // story: each holds the chapter that playing reaches at its scene.
  std::set<std::string> records;
  for (const auto& [name, entry] : game::util::StartPoints()) records.insert(entry.InitialData);
  records.erase("initial");
  for (const auto& name : records) {
    auto [record, made] = game::savedata::New(name);
    ASSERT_TRUE(made) << name << ": " << made.error().Message();
    const auto at = record.Progress.SceneName + " " + record.Progress.SceneID;
    ASSERT_TRUE(chapterAt.count(at)) << name << " at " << at;
    EXPECT_EQ(record.Chapter, chapterAt[at]) << name << " at " << at;
  }

  const std::map<std::string, std::string> cleared = {{"the conch heard", "p_atonement"},
                                                      {"the mirror turned away", "p_suicide"}};
  for (const auto& run : Runs()) {
    if (run.name == "newcomer" || !FromNewGame(run)) continue;
    ASSERT_NO_FATAL_FAILURE(PlayRun(run));
    if (cleared.count(run.name)) { EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), cleared.at(run.name)); }
  }
  const auto& owned = game::savedata::global::ObjectMap();
  for (const auto& key : TreeObjects()) EXPECT_TRUE(owned.count(key) && owned.at(key)) << key;
  Idle(30);
}

TEST_F(RoutePlay, LastDayOfTheGRouteThroughTheEndRollToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(PlayRun(RunNamed("g route's last day")));
  // The title shows the picture of the route just cleared.
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "g");
  Idle(30);
}

// A slot saved mid-day, loaded after the run has reached the title, plays
// to the same end again.
TEST_F(RoutePlay, SlotSavedMidDayLoadsAndReachesTheSameEnd) {
  const auto& chain = GRouteLastDay();
  ASSERT_NO_FATAL_FAILURE(Begin("day7_g", {"day", "7", "7g"}));
  ASSERT_NO_FATAL_FAILURE(PlayDay({}, 4));
  ASSERT_FALSE(Left());
  auto saved = sm().SaveToSlot("1");
  ASSERT_TRUE(saved) << saved.error().Message();
  ASSERT_NO_FATAL_FAILURE(PlayChain(chain));
  ASSERT_EQ(game::savedata::global::GetLastClearedRoute(), "g");

  unsavedProgress = {"day", "7", "7g"};  // a load writes no autosave
  auto loaded = sm().LoadFromSlot("1");
  ASSERT_TRUE(loaded) << loaded.error().Message();
  ASSERT_NO_FATAL_FAILURE(ExpectChangedTo({"day", "7", "7g"}, false));
  ASSERT_NE(dynamic_cast<game::scene::Day*>(sm().Current()), nullptr);
  ASSERT_NO_FATAL_FAILURE(PlayChain(chain));
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "g");
}

// The days that can kill: the first attempt feeds nobody enough, so nobody
// is full at the judge and the day dies; it restarts at its cue, the second
// attempt feeds well and the run goes on through the night and the phone to
// the next day. (The newcomer has somebody full at each of these judges,
// so these start from their own start records.)
TEST_F(RoutePlay, DayThatKillsRestartsAtItsCueAndGoesOn) {
  for (const std::string run : {"day 3 that kills", "day 6 that kills"}) {
    ASSERT_NO_FATAL_FAILURE(PlayRun(RunNamed(run)));
  }
}

// The hand mirror of the last night decides the squeeze and the scene after
// the end roll, from the developer start of the p route's last day. One run
// first refuses in the night ("no" is allowed there and leads to death),
// retries, stays and looks into the mirror; the other turns it away.
TEST_F(RoutePlay, LastDayOfThePRouteToEachPostEnding) {
  for (const bool mirror : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(PlayRun(RunNamed(mirror ? "p route with the mirror" : "p route without the mirror")));
    EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), mirror ? "p_atonement" : "p_suicide");
    Idle(30);
  }
}

// The nights of the fourth and fifth days have a variant for each survivor
// the player fed to fullness: Vuze on the fourth day (she is taken the next
// day, so the fifth night is hers too), Shimon on the fifth. These start
// from the developer records of those days, which must lead there as
// playing does.
TEST_F(RoutePlay, FeedingVuzeOrShimonLeadsToTheirNights) {
  for (const std::string run : {"Vuze fed on day 4", "Shimon fed on day 5"}) {
    ASSERT_NO_FATAL_FAILURE(PlayRun(RunNamed(run)));
  }
}

// The runs from a new game together reach every script of the tree, every
// scene its scripts name, every day's and night's variant, the phone of
// every day, every object of the objects table and every achievement the
// scripts and the global record give (each run checks its own as it
// plays). Runs from a developer start record count for nothing here: what
// only they reach, a player never meets. Checked on the table, so it holds
// whatever order the tests take.
TEST(RouteCoverage, TheRunsFromANewGameVisitTheWholeTree) {
  // What the runs from a new game reach, and what all runs reach.
  struct Reach {
    std::set<std::string> visited, scripts, given, owned;
    void Add(const RouteRun& run) {
      for (const auto& p : run.chain) {
        visited.insert(p.SceneName + " " + p.SceneID + " " + p.Variant);
        if (p.SceneName == "basic") scripts.insert("basic/" + p.SceneID);
        if (p.SceneName == "day" || p.SceneName == "night") {
          scripts.insert(p.SceneName + "_" + (p.Variant.empty() ? p.SceneID : p.Variant));
        }
      }
      given.insert(run.achievements.begin(), run.achievements.end());
      owned.insert(run.objects.begin(), run.objects.end());
    }
  } player, any;
  auto tracked = TreeAchievements();
  tracked.merge(RecordAchievements());
  const auto objects = TreeObjects();
  for (const auto& run : Runs()) {
    SCOPED_TRACE(run.name);
    for (const auto& a : run.achievements) EXPECT_TRUE(tracked.count(a)) << a << " is not in the tree";
    for (const auto& o : run.objects) EXPECT_TRUE(objects.count(o)) << o << " is not in the objects table";
    any.Add(run);
    if (FromNewGame(run)) player.Add(run);
  }
  auto expectReached = [&](const std::string& what, const std::set<std::string>& byPlayer,
                           const std::set<std::string>& byAny) {
    EXPECT_TRUE(byPlayer.count(what)) << "no run from a new game reaches " << what
                                      << (byAny.count(what) ? " (only a developer start record does)" : "");
  };
  // Every story, day and night script.
  std::set<int> days;
  for (const auto& pattern : {"scripts/prod/en/basic/*.csv", "scripts/prod/en/day_*.csv", "scripts/prod/en/night_*.csv"}) {
    const auto files = lib::Glob(lib::FsPath(pattern));
    EXPECT_FALSE(files.empty()) << pattern;
    for (const auto& f : files) {
      std::string name = f.substr(f.find("/en/") + 4);
      name.resize(name.size() - 4);
      expectReached(name, player.scripts, any.scripts);
      if (name.starts_with("day_") && std::isdigit(static_cast<unsigned char>(name[4]))) days.insert(name[4] - '0');
    }
  }
  // Every scene a script goes to, with its variant.
  for (const auto& row : TreeRows("goto")) {
    if (row.size() < 2 || row[1] == "midnight") continue;  // the phone of the day: below
    const std::string to = row[1] + " " + (row.size() > 2 ? row[2] : "") + " " + (row.size() > 3 ? row[3] : "");
    expectReached(to, player.visited, any.visited);
  }
  // The phone of every day.
  EXPECT_EQ(days.size(), 7u);
  for (int d : days) expectReached("midnight " + std::to_string(d) + " ", player.visited, any.visited);
  // Every object key and every achievement.
  EXPECT_GE(objects.size(), 14u);
  for (const auto& o : objects) expectReached(o, player.owned, any.owned);
  EXPECT_GE(tracked.size(), 11u);
  for (const auto& a : tracked) expectReached(a, player.given, any.given);
}

}  // namespace
}  // namespace frontendtest
