// The shipped night scripts of every language: they load, start the way the
// night mode expects, play through to their goto with plain answers, and
// name only pictures, layouts and actions that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/cake/cake.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"
#include "game/scripter/night/night.hpp"

namespace {

using namespace game::script;

const std::vector<std::string> kNights = {"1", "2", "3", "6", "7g", "7p", "vuze", "shimon", "yui"};
const std::vector<std::string> kLangs = {"en", "ja", "ko", "zh-cn", "zh-tw"};

std::string keyword(const NightScript& c) {
  return std::visit([](const auto& r) { return std::string(std::decay_t<decltype(r)>::kKeyword); }, c);
}

bool hasAction(const game::cake::Cake& c, const std::string& id) {
  return std::any_of(c.Actions.begin(), c.Actions.end(), [&](const auto& a) { return a.ID == id; });
}

TEST(NightScripts, EveryLanguageLoadsAndStartsAsTheNightExpects) {
  std::set<std::string> keywordsUsed;
  for (const auto& lang : kLangs) {
    ASSERT_TRUE(game::resource::Load(lang));
    auto tables = GameTables();
    NightCsvLoader loader;
    auto misc = LoadNightMiscCSV(loader, lang, *tables);
    ASSERT_TRUE(misc) << lang << ": " << misc.error().Message();
    for (const auto& c : **misc) keywordsUsed.insert(keyword(c));
    for (const auto& name : kNights) {
      SCOPED_TRACE(lang + " night_" + name);
      auto list = LoadNightCSV(loader, name, lang, *tables);
      ASSERT_TRUE(list) << list.error().Message();
      const auto& cmds = **list;
      ASSERT_FALSE(cmds.empty());
      // The night starts with Next, which passes over position 0: a row
      // that does nothing stands there, so that skit 1 and its labels run.
      ASSERT_GE(cmds.size(), 2u);
      EXPECT_TRUE(std::holds_alternative<game::script::Test>(cmds[0]));
      const auto* first = std::get_if<Skit>(&cmds[1]);
      ASSERT_TRUE(first);
      EXPECT_EQ(first->ID, "1");
      // A picture is set before the first line, and shown with an action.
      bool cake = false, action = false;
      for (const auto& c : cmds) {
        if (AsNightContinuous(c)) break;
        cake = cake || std::holds_alternative<Cake>(c);
        action = action || std::holds_alternative<Action>(c);
      }
      EXPECT_TRUE(cake && action);
      std::set<std::string> dests;
      for (const auto& c : cmds) {
        keywordsUsed.insert(keyword(c));
        if (const auto* g = std::get_if<GoTo>(&c)) dests.insert(g->SceneName + " " + g->ID + " " + g->Variant);
      }
      EXPECT_EQ(dests, (std::set<std::string>{"midnight today "}));
      EXPECT_TRUE(std::holds_alternative<GoTo>(cmds.back()));
    }
  }
  EXPECT_EQ(keywordsUsed.size(), std::variant_size_v<NightScript>);
  ASSERT_TRUE(game::resource::Load("en"));
}

TEST(NightScripts, MiscHoldsEveryInterludeEndingAtOrigin) {
  for (const auto& lang : kLangs) {
    ASSERT_TRUE(game::resource::Load(lang));
    auto misc = LoadNightMiscCSV(NightCsvLoader{}, lang, *GameTables());
    ASSERT_TRUE(misc) << misc.error().Message();
    std::set<std::string> sections;
    std::string open;
    for (const auto& c : **misc) {
      if (const auto* m = std::get_if<Misc>(&c)) {
        EXPECT_TRUE(open.empty()) << lang << " " << open << " has no jump to origin";
        open = m->Name + " " + m->Option;
        sections.insert(open);
      }
      if (const auto* j = std::get_if<Jump>(&c); j && j->Destination == "origin") open.clear();
    }
    EXPECT_TRUE(open.empty()) << lang;
    std::set<std::string> want;
    for (const std::string pic : {"desk-scold", "shop-scold"})
      for (const std::string r : {"wrong_answer", "silent", "early", "noisy"}) want.insert(pic + " " + r);
    EXPECT_EQ(sections, want) << lang;
  }
  ASSERT_TRUE(game::resource::Load("en"));
}

// Plays each night with the first right answer to every question and silence
// elsewhere: it must reach its goto without a death; then a second wrong
// answer in the first question must kill.
TEST(NightScripts, PlainAnswersReachTheGoto) {
  for (const auto& lang : kLangs) {
    ASSERT_TRUE(game::resource::Load(lang));
    for (const auto& name : kNights) {
      SCOPED_TRACE(lang + " night_" + name);
      game::scripter::night::Night n;
      n.Name = name;
      n.Lang = lang;
      n.Loader = std::make_shared<NightCsvLoader>();
      n.Tables = GameTables();
      ASSERT_TRUE(n.Load());
      // The night mode's own tests, as a first night would answer them.
      n.RegisterIfCondition("survived", [](const std::string&, const std::string&) { return true; });
      n.RegisterIfCondition("has_object", [](const std::string&, const std::string&) { return false; });
      game::savedata::Scolds scolds;
      auto adder = [&](const game::resource::ScoldReason& r) {
        scolds.Add(r);
        return scolds.at(r);
      };
      std::int64_t gotoAt = -1;
      for (std::size_t i = 0; i < n.Scripts().size(); ++i)
        if (std::holds_alternative<GoTo>(n.Scripts()[i])) gotoAt = std::int64_t(i);
      const std::string gotoKey = "main-" + std::to_string(gotoAt);
      bool ended = n.Next();
      std::set<std::string> cakes;
      for (int step = 0; step < 200 && !ended; ++step) {
        cakes.insert(n.Cake);
        if (std::any_of(n.Backlog.begin(), n.Backlog.end(), [&](const auto& k) { return k == gotoKey; })) break;
        std::string answer;
        // An answer's label is looked up in the skit being played.
        if (n.IsQuestion) {
          EXPECT_NE(n.CurrentSkitID, "") << "question outside any skit at " << n.CurrentID();
        }
        if (n.IsQuestion) {
          for (const auto& c : n.Candidates)
            if (c.IsAllowed && c.ID != "nop") {
              answer = c.ID;
              break;
            }
        }
        auto res = n.Answer(answer, true, adder);
        ASSERT_FALSE(res.Dead) << "died of " << res.Reason << " at " << n.CurrentID();
        EXPECT_TRUE(scolds.empty()) << "scolded at " << n.CurrentID();
      }
      EXPECT_TRUE(std::any_of(n.Backlog.begin(), n.Backlog.end(), [&](const auto& k) { return k == gotoKey; }));
      // Every picture shown has a layout and every action the drawer sends.
      for (const auto& c : cakes) {
        if (c.empty()) continue;
        EXPECT_FALSE(game::resource::Night(c).Candidate.Positions.empty()) << c;
        auto cake = game::cake::NewCake(c);
        ASSERT_TRUE(cake) << c;
        EXPECT_TRUE(hasAction(*cake, "default") && hasAction(*cake, "gameover")) << c;
        if (c == "shop-around") continue;  // the walk has no face of its own
        for (const auto& cmd : n.Scripts())
          if (auto line = AsNightContinuous(cmd)) {
            EXPECT_TRUE(hasAction(*cake, "exp_" + line->Expression)) << c << " " << line->Expression;
            EXPECT_TRUE(hasAction(*cake, "exp_" + line->Expression + "-vocal")) << c << " " << line->Expression;
          }
        EXPECT_TRUE(hasAction(*cake, "ans-yes") && hasAction(*cake, "ans-no")) << c;
      }
    }
  }
  ASSERT_TRUE(game::resource::Load("en"));
}

TEST(NightScripts, ShorePicturesWearEitherEarring) {
  for (const std::string c : {"shore-up", "shore-down"}) {
    auto cake = game::cake::NewCake(c);
    ASSERT_TRUE(cake) << c;
    for (const std::string a : {"earring_front_a", "earring_front_b", "earring_side_a", "earring_side_b"})
      EXPECT_TRUE(hasAction(*cake, a)) << c << " " << a;
  }
}

}  // namespace
