/*
 * Exercises the lookup of interface texts, the filling of their placeholders and the choice of the
 * Korean object particle. One loaded table serves all lookups, so a test that looks up texts first
 * calls LoadUIText and every lookup after it reads that language. The language in the settings is
 * separate from the loaded table, and the particle tests make use of that. Filling can fail, so
 * its result is tested before it is read.
 */
#include "game/util/uitext.hpp"

#include <gtest/gtest.h>

#include "game/constant/language.hpp"
#include "game/settings/settings.hpp"
#include "game/tempconfig.hpp"

namespace {

using namespace game::util;
using testing_support::TempConfig;

TEST(UIText, EveryLanguageLoads) {
  for (const char* lang : {"en", "ja", "ko", "zh-cn", "zh-tw"}) {
    ASSERT_TRUE(LoadUIText(lang)) << lang;
    EXPECT_FALSE(GetLocalizedText("confirm", "newgame_head").empty()) << lang;
    EXPECT_FALSE(GetLocalizedText("day", "date_format").empty()) << lang;
    EXPECT_EQ(GetLocalizedText("menu", "no_such_key"), "") << lang;
    // Only English has this text. The language is wrapped in a std::string so that characters are
    // compared and not pointers.
    EXPECT_EQ(GetLocalizedText("gameover", "failed").empty(), std::string(lang) != "en") << lang;
  }
}

TEST(UIText, EnglishTexts) {
  ASSERT_TRUE(LoadUIText("en"));
  EXPECT_EQ(GetLocalizedText("confirm", "head"), "Really give the ${item} to ${face}?");
  EXPECT_EQ(GetLocalizedText("preface", "msg"),
            "This game includes descriptions of cruelty and sexual language.\nPlease play at your own discretion and rest as necessary.");
  EXPECT_EQ(GetLocalizedText("news", "updated_format"), "Updated: ${time}");
  EXPECT_EQ(GetLocalizedText("day", "date_format"), "January 2, 2006");
}

TEST(UIText, MissingLanguageKeepsTheOldTable) {
  ASSERT_TRUE(LoadUIText("en"));
  // Each failed load must leave the English table readable, whether the language is unknown, empty
  // or written as a path.
  for (const char* bad : {"xx", "", "../en"}) {
    EXPECT_FALSE(LoadUIText(bad)) << bad;
    EXPECT_EQ(GetLocalizedText("title", "start"), "Start") << bad;
  }
}

TEST(UIText, ReloadReplacesEveryText) {
  ASSERT_TRUE(LoadUIText("en"));
  EXPECT_EQ(GetLocalizedText("gameover", "failed"), "FAILED");
  ASSERT_TRUE(LoadUIText("ja"));
  // The English text must not linger after the switch: a key the new table lacks reads as empty
  // instead of falling back to the old language.
  EXPECT_EQ(GetLocalizedText("gameover", "failed"), "");
  EXPECT_EQ(GetLocalizedText("title", "start"), "はじめから");
}

TEST(UIText, Interpolate) {
  EXPECT_EQ(*Interpolate("Day ${date} - ${scene}", {{"date", "4"}, {"scene", "Night"}}), "Day 4 - Night");
  // A dollar sign with no brace after it is plain text. A name without a value, or a brace that is
  // never closed, gives no result at all, even where a value named "open" exists.
  EXPECT_EQ(*Interpolate("$5 and ${a}${a}", {{"a", "x"}}), "$5 and xx");
  EXPECT_EQ(*Interpolate("${a}", {{"a", "${b}"}, {"b", "no"}}), "${b}");  // values are not re-read
  EXPECT_FALSE(Interpolate("${missing}", {}));
  EXPECT_FALSE(Interpolate("${open", {{"open", "x"}}));
}

TEST(UIText, KoreanParticle) {
  TempConfig cfg("ko");
  ASSERT_TRUE(LoadUIText("ko"));
  ASSERT_EQ(GetLocalizedText("confirm", "head"), "${item}를 ${face}에게 건네줄까요?");
  struct Case {
    const char* lang;
    const char* item;
    const char* want;
  } cases[] = {
      {"ko", "책", "책을 자드에게 건네줄까요?"},
      {"ko", "사과", "사과를 자드에게 건네줄까요?"},
      {"ko", "cup", "cup를 자드에게 건네줄까요?"},
      {"ko", "컵2", "컵2를 자드에게 건네줄까요?"},
      {"ja", "책", "책를 자드에게 건네줄까요?"},
  };
  // The Korean table stays loaded while only the language setting changes. The "ja" row therefore
  // gets the same Korean sentence with its particle untouched, which shows that the setting
  // decides, not the table.
  for (const auto& c : cases) {
    game::settings::Current().Lang = c.lang;
    auto text = GetLocalizedTextWithInterpolation("confirm", "head", {{"item", c.item}, {"face", "자드"}});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.want) << c.lang << " " << c.item;
  }
}

TEST(UIText, KoreanParticleOnlyFirstOccurrence) {
  // The particle is changed in the template, before values are put in, so the placeholders
  // survive. Each name has its own first occurrence: the second ${item} keeps its particle while
  // the later ${face} still changes.
  EXPECT_EQ(ApplyKoreanObjectParticle("${item}를 ${item}를 ${face}를", {{"item", "책"}, {"face", "책"}}), "${item}을 ${item}를 ${face}을");
  EXPECT_EQ(ApplyKoreanObjectParticle("${item}를", {{"item", "사과"}}), "${item}를");
}

TEST(UIText, Batchim) {
  struct Case {
    // Precomposed Hangul runs in groups of 28, the first of each having no final consonant. 가
    // opens the block, giving false, and 힣 ends it, giving true. The last entry is a syllable cut
    // after two of its three bytes, which must give false.
    const char* text;
    bool want;
  } cases[] = {{"책", true}, {"사과", false}, {"", false}, {"a", false}, {"가", false}, {"각", true}, {"힣", true}, {"\xED\x9E", false}};
  for (const auto& c : cases) EXPECT_EQ(IsKoreanWordEndsWithBatchim(c.text), c.want) << c.text;
}

}  // namespace
