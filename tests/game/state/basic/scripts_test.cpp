// Every story script of every language loads, its first run stops at a
// continuous command, and it names the destinations the chain expects.
#include <gtest/gtest.h>

#include "game/script/game_tables.hpp"

#include <set>

#include "game/constant/language.hpp"
#include "game/resource/resource.hpp"
#include "game/script/loader.hpp"
#include "game/state/basic/basic.hpp"

namespace {

struct Expect {
  std::string script;
  std::set<std::string> destinations;  // "scene id variant"
};

const std::vector<Expect>& Chain() {
  static const std::vector<Expect> chain = {
      {"prologue", {"basic chapter1 "}},
      {"chapter1", {"day 1 "}},
      {"chapter2", {"day 4 "}},
      {"chapter3", {"day 7 7p", "day 7 7g"}},
      {"ending_g", {"basic ending_g2 "}},
      {"ending_g2", {"endroll g "}},
      {"ending_p", {"endroll p "}},
      {"postend_atonement", {"preface  "}},
      {"postend_suicide", {"preface  "}},
  };
  return chain;
}

TEST(StoryScripts, EveryLanguageLoadsEveryScript) {
  std::set<std::string> keywordsUsed;
  for (const std::string lang : {"en", "ja", "ko", "zh-cn", "zh-tw"}) {
    auto loaded = game::resource::Load(lang);
    ASSERT_TRUE(loaded) << lang << ": " << loaded.error().Message();
    auto tables = game::script::GameTables();
    game::script::BasicCsvLoader loader;
    for (const auto& e : Chain()) {
      auto list = game::script::LoadBasicCSV(loader, e.script, lang, *tables);
      ASSERT_TRUE(list) << lang << " " << e.script << ": " << list.error().Message();
      const auto& cmds = **list;
      ASSERT_FALSE(cmds.empty());
      // The first run must stop at something the player sees.
      bool stops = false;
      std::set<std::string> dests;
      int waitsBelowOneTick = 0;
      for (const auto& c : cmds) {
        if (!stops && game::script::IsContinuous(c)) stops = true;
        if (const auto* g = std::get_if<game::script::GoTo>(&c)) dests.insert(g->SceneName + " " + g->ID + " " + g->Variant);
        if (const auto* w = std::get_if<game::script::BasicWait>(&c); w && w->Seconds < 1) ++waitsBelowOneTick;
        std::visit([&](const auto& r) {
          using T = std::decay_t<decltype(r)>;
          keywordsUsed.insert(std::is_same_v<T, game::script::Say> ? "say" : std::string(T::kKeyword));
        }, c);
      }
      EXPECT_TRUE(stops) << lang << " " << e.script;
      EXPECT_EQ(dests, e.destinations) << lang << " " << e.script;
      EXPECT_EQ(waitsBelowOneTick, 0) << lang << " " << e.script;
      // Nothing advances by itself once the last goto has run: it is the
      // last command, or only branch ends follow it.
      std::size_t last = cmds.size();
      while (last > 0 && std::holds_alternative<game::script::End>(cmds[last - 1])) --last;
      ASSERT_GT(last, 0u);
      EXPECT_TRUE(std::holds_alternative<game::script::GoTo>(cmds[last - 1])) << lang << " " << e.script;
    }
  }
  // Together the scripts use every story command.
  EXPECT_EQ(keywordsUsed.size(), std::variant_size_v<game::script::BasicScript>);
  ASSERT_TRUE(game::resource::Load("en"));
}

}  // namespace
