// Every day script of every language loads, keeps the rules the day mode
// relies on, and leads to the night the chain expects.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/resource/resource.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"

namespace {

using game::script::DayScript;

struct Expect {
  std::string script;
  std::set<std::string> destinations;  // "scene id variant"
};

const std::vector<Expect>& Chain() {
  static const std::vector<Expect> chain = {
      {"1", {"night 1 "}},
      {"2", {"night 2 "}},
      {"3", {"night 3 "}},
      {"4", {"night 4 vuze", "night 4 yui"}},
      {"5", {"night 5 shimon", "night 5 vuze", "night 5 yui"}},
      {"6", {"night 6 "}},
      {"7g", {"night 7 7g"}},
      {"7p", {"night 7 7p"}},
  };
  return chain;
}

std::string Keyword(const DayScript& c) {
  return std::visit([](const auto& r) {
    using T = std::decay_t<decltype(r)>;
    return std::is_same_v<T, game::script::Say> ? std::string("say") : std::string(T::kKeyword);
  }, c);
}

// Checks one script; the failures name the script and the row.
void CheckRules(const std::string& where, const std::vector<DayScript>& cmds) {
  ASSERT_FALSE(cmds.empty()) << where;
  // A skit first: the day starts its script on its first tick while the
  // position is 0, so a line at 0 would restart every tick.
  EXPECT_TRUE(std::holds_alternative<game::script::Skit>(cmds[0])) << where;

  // Skits: which have a judge or a pick, which labels they hold.
  struct SkitInfo {
    bool judge = false, pick = false;
    std::set<std::pair<std::string, std::string>> labels;
  };
  std::map<std::string, SkitInfo> skits;
  std::string skit;
  bool cueSeen = false;
  int karaokeLines = 0, longestKaraoke = 0;
  bool inKaraoke = false;
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    const auto& c = cmds[i];
    if (const auto* s = std::get_if<game::script::Skit>(&c)) skit = s->ID;
    if (std::holds_alternative<game::script::Judge>(c)) skits[skit].judge = true;
    if (std::holds_alternative<game::script::Pick>(c)) skits[skit].pick = true;
    if (const auto* l = std::get_if<game::script::Label>(&c)) {
      EXPECT_EQ(l->Name, skit) << where << " row " << i << ": a label of another skit";
      skits[l->Name].labels.insert({l->Option, l->Suboption});
    }
    if (std::holds_alternative<game::script::Cue>(c)) cueSeen = true;
    // A restart after a death replays up to the first cue; without one the
    // death would be replayed on every tick.
    if (std::holds_alternative<game::script::Dead>(c)) { EXPECT_TRUE(cueSeen) << where << " row " << i << ": dead before any cue"; }
    if (const auto* l = std::get_if<game::script::Letter>(&c); l && l->LetterEffect == "karaoke") {
      inKaraoke = l->Operation == "start";
      if (inKaraoke) karaokeLines = 0;
    }
    if (inKaraoke && std::holds_alternative<game::script::Say>(c)) longestKaraoke = std::max(longestKaraoke, ++karaokeLines);
    if (inKaraoke && std::holds_alternative<game::script::Interrupt>(c)) ADD_FAILURE() << where << " row " << i << ": interrupt in karaoke";
  }
  if (longestKaraoke > 0) {
    // Seven section ends advance the passage: eight lines at least.
    EXPECT_GE(longestKaraoke, 8) << where;
  }
  for (const auto& [id, info] : skits) {
    if (info.judge) { EXPECT_TRUE(info.labels.count({"nop", ""})) << where << " skit " << id << ": judge without nop"; }
    if (info.pick) { EXPECT_TRUE(info.labels.count({"other", "other"})) << where << " skit " << id << ": pick without (other, other)"; }
  }
  // Nothing advances by itself after the last goto.
  std::size_t last = cmds.size();
  while (last > 0 && std::holds_alternative<game::script::End>(cmds[last - 1])) --last;
  ASSERT_GT(last, 0u);
  EXPECT_TRUE(std::holds_alternative<game::script::GoTo>(cmds[last - 1])) << where;
}

TEST(DayScripts, EveryLanguageLoadsEveryScriptAndKeepsTheRules) {
  std::set<std::string> keywordsUsed;
  for (const std::string lang : {"en", "ja", "ko", "zh-cn", "zh-tw"}) {
    auto loaded = game::resource::Load(lang);
    ASSERT_TRUE(loaded) << lang << ": " << loaded.error().Message();
    auto tables = game::script::GameTables();
    game::script::DayCsvLoader loader;
    for (const auto& e : Chain()) {
      const std::string where = lang + " day_" + e.script;
      auto list = game::script::LoadDayCSV(loader, e.script, lang, *tables);
      ASSERT_TRUE(list) << where << ": " << list.error().Message();
      const auto& cmds = **list;
      CheckRules(where, cmds);
      std::set<std::string> dests;
      for (const auto& c : cmds) {
        keywordsUsed.insert(Keyword(c));
        if (const auto* g = std::get_if<game::script::GoTo>(&c)) dests.insert(g->SceneName + " " + g->ID + " " + g->Variant);
      }
      EXPECT_EQ(dests, e.destinations) << where;
    }
  }
  // Together the days use every day command.
  EXPECT_EQ(keywordsUsed.size(), std::variant_size_v<DayScript>);
  ASSERT_TRUE(game::resource::Load("en"));
}

// The translations are the same script: the same commands in the same order,
// only the spoken texts differ, so a saved backlog replays in any language.
TEST(DayScripts, TranslationsKeepTheCommandsOfTheEnglishScript) {
  for (const auto& e : Chain()) {
    std::vector<std::string> english;
    for (const std::string lang : {"en", "ja", "ko", "zh-cn", "zh-tw"}) {
      ASSERT_TRUE(game::resource::Load(lang));
      auto tables = game::script::GameTables();
      auto list = game::script::LoadDayCSV(game::script::DayCsvLoader{}, e.script, lang, *tables);
      ASSERT_TRUE(list) << lang << " " << e.script;
      std::vector<std::string> shape;
      for (const auto& c : **list) {
        std::string k = Keyword(c);
        if (const auto* s = std::get_if<game::script::Say>(&c)) k += " " + s->SpeakerID;
        shape.push_back(std::move(k));
      }
      if (lang == "en") {
        english = shape;
      } else {
        EXPECT_EQ(shape, english) << lang << " day_" << e.script;
      }
    }
  }
  ASSERT_TRUE(game::resource::Load("en"));
}

}  // namespace
