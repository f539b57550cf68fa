// Every text a player reads in the stand-in tree's Japanese, Korean and
// Chinese folders is written in that language: a text with letters in it
// (a Latin word, kana, Han or Hangul) holds letters of the language's own
// script. Single Latin letters pass (initials, a gamepad's A button), and
// so do the few names kept in Latin letters in every language.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "lib/assets.hpp"
#include "game/resource/resource.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"
#include "game/util/csv.hpp"
#include "game/util/staff.hpp"
#include "game/util/textwidth.hpp"

namespace {

// Written in Latin letters in every language: the game's title.
const std::set<std::string> kLatinNames = {"ORIHA"};

bool IsKana(char32_t c) { return c >= 0x3040 && c <= 0x30FF; }
bool IsHan(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }
bool IsHangul(char32_t c) { return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F); }
bool IsLatin(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool OwnScript(const std::string& lang, char32_t c) {
  if (lang == "ja") return IsKana(c) || IsHan(c);
  if (lang == "ko") return IsHangul(c);
  return IsHan(c);  // zh-cn, zh-tw
}

// Whether the text reads as written in the language. The ${name} places
// that the game fills are left out.
bool ReadsInLanguage(const std::string& lang, const std::string& text) {
  if (kLatinNames.count(text)) return true;
  std::u32string s = game::util::DecodeUTF8(text);
  for (auto at = s.find(U"${"); at != std::u32string::npos; at = s.find(U"${", at)) {
    const auto end = s.find(U'}', at);
    if (end == std::u32string::npos) break;
    s.erase(at, end - at + 1);
  }
  bool letters = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (OwnScript(lang, c)) return true;
    letters = letters || IsKana(c) || IsHan(c) || IsHangul(c) || (IsLatin(c) && i + 1 < s.size() && IsLatin(s[i + 1]));
  }
  return !letters;
}

struct Text {
  std::string where, text;
};

template <class List>
void AddStatements(const List& list, const std::string& where, std::vector<Text>& out) {
  for (const auto& command : *list) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, game::script::S>) {
            out.push_back({where, c.Message()});
          } else if constexpr (requires { c.Statement; }) {
            out.push_back({where, c.Statement});
          }
        },
        command);
  }
}

// The name of every script file of a kind in the language's folder.
std::vector<std::string> ScriptNames(const std::string& lang, const std::string& pattern, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& f : lib::Glob(lib::FsPath("scripts/prod/" + lang + "/" + pattern))) {
    std::string name = f.substr(f.rfind('/') + 1);
    name = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    out.push_back(name);
  }
  EXPECT_FALSE(out.empty()) << lang << " " << pattern;
  return out;
}

// What the player reads of a language: the credits, the interface texts,
// the names and words of the tables and every line of the scripts.
std::vector<Text> PlayerTexts(const std::string& lang) {
  std::vector<Text> out;
  auto staffs = game::util::LoadStaffs(lang);
  EXPECT_TRUE(staffs);
  if (staffs) {
    for (const auto& s : *staffs) {
      out.push_back({"credits", s.Title});
      out.push_back({"credits", s.Name});
    }
  }
  auto ui = game::util::OpenCSV(lib::FsPath(game::util::ScriptPath("ui.csv", game::util::StoryModeProduction, lang)), false);
  EXPECT_TRUE(ui);
  if (ui) {
    for (auto r = ui->reader.Read(); r; r = ui->reader.Read()) {
      if (r->size() >= 3) out.push_back({"ui " + (*r)[0] + "." + (*r)[1], (*r)[2]});
    }
  }
  EXPECT_TRUE(game::resource::Load(lang));
  for (const auto& [id, s] : game::resource::AllSpeakers()) out.push_back({"speaker " + id, s.Name});
  for (const auto& [id, f] : game::resource::AllFaces()) out.push_back({"face " + id, f.Name});
  for (const auto& [id, c] : game::resource::AllCandidates()) out.push_back({"answer " + id, c.Name});
  for (const char* reason : {"wrong_answer", "silent", "early", "noisy"}) {
    out.push_back({std::string("scold ") + reason, game::resource::GetScold(reason).Quote});
  }
  for (const auto& [id, item] : game::resource::AllItems()) {
    out.push_back({"item " + id, item.Name});
    out.push_back({"item " + id, item.Description});
    for (const auto& quote : item.Quotes)
      for (const auto& s : quote) out.push_back({"item " + id, s.Statement});
  }
  for (const auto& o : game::resource::AllObjects()) {
    for (const auto& v : o.Variants) {
      for (const auto* t : {&v.Name, &v.Condition, &v.Description, &v.Quote}) out.push_back({"object " + o.ID, *t});
    }
  }
  const auto tables = game::script::GameTables();
  for (const auto& name : ScriptNames(lang, "day_*.csv", "day_")) {
    auto list = game::script::LoadDayCSV(game::script::DayCsvLoader{}, name, lang, *tables);
    EXPECT_TRUE(list) << name;
    if (list) AddStatements(*list, "day_" + name, out);
  }
  for (const auto& name : ScriptNames(lang, "basic/*.csv", "")) {
    auto list = game::script::LoadBasicCSV(game::script::BasicCsvLoader{}, name, lang, *tables);
    EXPECT_TRUE(list) << name;
    if (list) AddStatements(*list, "basic/" + name, out);
  }
  for (const auto& name : ScriptNames(lang, "night_*.csv", "night_")) {
    auto list = game::script::LoadNightCSV(game::script::NightCsvLoader{}, name, lang, *tables);
    EXPECT_TRUE(list) << name;
    if (list) AddStatements(*list, "night_" + name, out);
  }
  auto misc = game::script::LoadNightMiscCSV(game::script::NightCsvLoader{}, lang, *tables);
  EXPECT_TRUE(misc);
  if (misc) AddStatements(*misc, "nightmisc", out);
  return out;
}

TEST(StandinWritten, EveryTextReadsInItsOwnLanguage) {
  for (const std::string lang : {"ja", "ko", "zh-cn", "zh-tw"}) {
    SCOPED_TRACE(lang);
    const auto texts = PlayerTexts(lang);
    std::set<std::string> kinds;
    for (const auto& t : texts) {
      kinds.insert(t.where.substr(0, t.where.find_first_of(" _/")));
      EXPECT_TRUE(ReadsInLanguage(lang, t.text)) << t.where << ": " << t.text;
    }
    // Every kind of text was read.
    EXPECT_EQ(kinds, (std::set<std::string>{"answer", "basic", "credits", "day", "face", "item", "night", "nightmisc",
                                            "object", "scold", "speaker", "ui"}));
  }
  EXPECT_TRUE(game::resource::Load("en"));
}

TEST(StandinWritten, TheRuleTellsATextOfAnotherLanguage) {
  const struct {
    const char* lang;
    std::string text;
    bool reads;
  } cases[] = {
      {"ja", "みんな", true},
      {"ja", "Everyone", false},
      {"ja", "ORIHA", true},                 // the title
      {"ja", "BGM音量", true},               // a loan word among its own letters
      {"ja", "Aボタンでスタート", true},
      {"ja", "K", true},                     // an initial
      {"ja", "2026", true},
      {"ja", "", true},
      {"ja", "감사", false},
      {"ko", "${attribute}: ${original} → ${new} (${diff})", true},  // nothing but the filled places
      {"ko", "Thank you", false},
      {"ko", "ありがとう", false},
      {"ko", "여러분", true},
      {"zh-cn", "大家", true},
      {"zh-cn", "みんな", false},
      {"zh-tw", "Everyone", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadsInLanguage(c.lang, c.text), c.reads) << c.lang << " " << c.text;
}

}  // namespace
