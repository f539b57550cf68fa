/*
 * Covers measuring text in columns and breaking it into rows. StringWidth gives the column count,
 * with wide characters taking two. WrapText breaks Japanese and Chinese by width and then may pull
 * a punctuation mark up from the start of the next row, while English and Korean break between
 * words. PrimitiveWrapText leaves the marks where they fall, and getKinsokuCode picks out what may
 * be pulled up.
 */
#include "game/util/wrap.hpp"

#include <gtest/gtest.h>

#include "engine/fault.hpp"
#include "game/util/textwidth.hpp"

namespace {

using game::util::PrimitiveWrapText;
using game::util::StringWidth;
using game::util::WrapText;

TEST(TextWidth, MixedText) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {
      {"abc", 3},
      {"日本", 4},
      {"ＡＢ", 4},                // full-width letters
      {"한국", 4},                // Hangul syllables are wide
      {"a日b", 4},
      {"e\u0301", 1},             // combining accent takes no column
      {"a\u200Bb", 2},            // zero-width space
      {"\u2026\u2015\u2014", 3},  // ambiguous-width marks count one
      {"", 0},
      {"ｱｲ", 2},                  // half-width katakana
  };
  for (const auto& c : cases) EXPECT_EQ(StringWidth(c.text), c.want) << c.text;
}

TEST(TextWidth, TruncateAndWrap) {
  // The ellipsis is paid for out of the limit: three wide characters take 6 columns and the mark
  // 1, making 7. A text that fits exactly is returned without a mark.
  EXPECT_EQ(game::util::TruncateWidth("日本語です", 7, "…"), "日本語…");
  EXPECT_EQ(game::util::TruncateWidth("abc", 3, "…"), "abc");
  // A line feed already in the text starts a new count, so both lines are cut at 4 columns on
  // their own.
  EXPECT_EQ(game::util::WrapWidth("日本語\nabcdef", 4), "日本\n語\nabcd\nef");
}

TEST(WrapText, Cases) {
  // For words the limit itself is out of reach: 9 letters fit in 10, but 10 letters are pushed
  // down and leave an empty first row. Korean is measured in columns, so five syllables make 10
  // and are pushed too, while 4 + 1 + 6 = 11 fits in 12. In Japanese and Chinese a mark pulled up
  // may make a row wider than the limit, as when five wide characters and a full stop take 12
  // columns of 10.
  struct Case {
    const char* name;
    const char* lang;
    const char* text;
    int width;
    const char* want;
  } cases[] = {
      {"mark joins the full row", "ja", "あいうえお。", 10, "あいうえお。"},
      {"plain width wrap", "ja", "あいうえおか", 10, "あいうえお\nか"},
      {"one mark moves per row", "ja", "あいうえお。。", 10, "あいうえお。\n。"},
      {"ellipsis characters stay", "ja", "あいうえお\u2026\u2026", 10, "あいうえお\n\u2026\u2026"},
      {"three dots stay", "ja", "abcdefghij...x", 10, "abcdefghij\n...x"},
      {"two dots move", "ja", "abcdefghij..x", 10, "abcdefghij..\nx"},
      {"four bars stay", "ja", "あいうえお――――", 10, "あいうえお\n――――"},
      {"one bar moves", "ja", "あいうえお—あ", 10, "あいうえお—\nあ"},
      {"first row keeps its mark", "ja", "。あ", 10, "。あ"},
      {"line feeds stay", "ja", "あい\nうえ", 10, "あい\nうえ"},
      {"empty lines are dropped", "ja", "あい\n\nうえ", 10, "あい\nうえ"},
      {"chinese comma", "zh-cn", "我们今天，去北京", 8, "我们今天，\n去北京"},
      {"chinese question", "zh-tw", "我們今天？去北京", 8, "我們今天？\n去北京"},
      {"chinese bang", "zh-cn", "我们今天！", 8, "我们今天！"},
      {"half-width question", "ja", "abcdefghij?x", 10, "abcdefghij?\nx"},
      {"two words share a row", "en", "abc def ghi", 10, "abc def\nghi"},
      {"long word starts with a line feed", "en", "abcdefghijkl", 10, "\nabcdefghijkl"},
      {"word one short of the limit fits", "en", "abcdefghi", 10, "abcdefghi"},
      {"word at the limit is pushed", "en", "abcdefghij", 10, "\nabcdefghij"},
      {"row of spaces stays empty", "en", "abc\n   \ndef", 10, "abc\n\ndef"},
      {"runs of space collapse", "en", "  a   b  ", 10, "a b"},
      {"korean counts columns", "ko", "안녕하세요 여러분", 10, "\n안녕하세요\n여러분"},
      {"korean short", "ko", "안녕 여러분", 12, "안녕 여러분"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.width, c.lang), c.want) << c.name;
}

TEST(WrapText, Primitive) {
  // Four wide characters fill the 8 columns, and the comma is left to open the next row. WrapText
  // would move it up.
  EXPECT_EQ(PrimitiveWrapText("我們今天，去北京", 8, "zh-tw"), "我們今天\n，去北京");
  EXPECT_EQ(PrimitiveWrapText("あいうえお。", 10, "ja"), "あいうえお\n。");
  // Characters, not columns: 3 + 1 + 3 fits in 7.
  EXPECT_EQ(PrimitiveWrapText("日本語 日本語", 7, "en"), "日本語 日本語");
  EXPECT_EQ(PrimitiveWrapText("aaa bbb ccc", 7, "en"), "aaa bbb\nccc");
  // Here an overlong English word stays on the first row with no empty row before it, unlike in
  // WrapText. The Korean call below does get the empty row.
  EXPECT_EQ(PrimitiveWrapText("abcdefghijk xy", 5, "en"), "abcdefghijk\nxy");
  // The line feed restarts the count, so "bb cc" is measured alone and its 5 characters fit
  // exactly.
  EXPECT_EQ(PrimitiveWrapText("aa\nbb cc", 5, "en"), "aa\nbb cc");
  EXPECT_EQ(PrimitiveWrapText("안녕하세요 여러분", 10, "ko"), "\n안녕하세요\n여러분");
}

TEST(WrapText, KinsokuMarks) {
  // Only marks at the very start of a line count. One or two dots are returned together, but three
  // dots are an ellipsis and give nothing. The em dash may move, while the longer-looking
  // horizontal bar may not, even when it stands alone.
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"。あ", "。"}, {"、あ", "、"}, {"，あ", "，"}, {"？あ", "？"}, {"！あ", "！"}, {"?a", "?"},
      {"..a", ".."}, {".a", "."}, {"—a", "—"}, {"...a", ""}, {"――――a", ""}, {"―a", ""},
      {"\u2026\u2026", ""}, {"あ。", ""}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(game::util::getKinsokuCode(c.line), c.want) << c.line;
}

TEST(WrapText, ShortLanguageCodeIsAFault) {
  // A one-letter code and an empty one both throw a fault instead of falling back to some default
  // way of wrapping.
  EXPECT_THROW(WrapText("a", 10, "j"), engine::FaultError);
  EXPECT_THROW(PrimitiveWrapText("a", 10, ""), engine::FaultError);
}

}  // namespace
