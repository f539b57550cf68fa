#include "game/layout/midnight/page/page.hpp"

#include <gtest/gtest.h>

#include "game/layout/midnight/midnight.hpp"
#include "../../state/midnight/phone_fixture.hpp"

namespace {

using namespace game::layout::midnight::page;
using phonetest::Idle;
using phonetest::PointerAt;

TextCompound Text(std::string t, std::vector<std::string> classes = {}, int runewidth = 0) {
  return TextCompound{std::move(t), std::move(classes), runewidth};
}
TextCompound Link(std::string t) { return Text(std::move(t), {"link"}); }

int Width(const line& l) { return int(l.width.v); }

class PageTest : public phonetest::PhoneTest {
 protected:
  // The page's mouse handling for one tick of raw input.
  Input Mouse(const Page& p, Input in, const engine::RawInput& raw) {
    Step(raw, [&] { p.Mouse(in); });
    return in;
  }
  // An article of n plain lines.
  std::shared_ptr<Article> Lines(int n) {
    auto a = NewArticle();
    for (int i = 0; i < n; i++) a->AddRow(ALIGN_LEFT, {Text("line")});
    return a;
  }
};

TEST_F(PageTest, RowsLinesAndLinkNumbers) {
  struct Case {
    const char* name;
    std::vector<Compound> row;
    int lines;
    int links;
  };
  const std::vector<Case> cases = {
      {"no compounds", {}, 1, 0},
      {"empty text", {Text("")}, 1, 0},
      {"line break", {Text("a\nb")}, 2, 0},
      {"one link", {Link("mail")}, 1, 1},
      {"two links on one line", {Link("one"), Text(" "), Link("two")}, 1, 2},
      {"24 columns wrap after 23", {Text(std::string(24, 'x'))}, 2, 0},
  };
  for (const auto& c : cases) {
    auto a = NewArticle();
    a->AddRow(ALIGN_LEFT, c.row);
    EXPECT_EQ(a->TotalLineCount(), c.lines) << c.name;
    EXPECT_EQ(int(a->linkPositions.size()), c.links) << c.name;
    EXPECT_EQ(a->lastLinkID, c.links - 1) << c.name;
  }
}

TEST_F(PageTest, LinksAreNumberedAcrossRowsAndLocatedOnTheirLine) {
  auto a = NewArticle();
  a->AddRow(ALIGN_LEFT, {Link("ab")});
  a->AddRow(ALIGN_LEFT, {Text("xyz"), Link("cd"), Link("e")});
  ASSERT_EQ(a->linkPositions.size(), 3u);
  EXPECT_EQ(a->linkPositions.at(0).Lines, (std::vector<articleLinkPositionLine>{{0, 0, 12}}));
  // Half-width glyphs are 6 units each.
  EXPECT_EQ(a->linkPositions.at(1).Lines, (std::vector<articleLinkPositionLine>{{1, 18, 30}}));
  EXPECT_EQ(a->linkPositions.at(2).Lines, (std::vector<articleLinkPositionLine>{{1, 30, 36}}));
  for (const auto& it : a->Lines[1].Items) EXPECT_EQ(it.width.v, 6);
}

TEST_F(PageTest, WrappingAndCuttingPastTheLineWidth) {
  game::settings::Current().Lang = "ja";
  // 23 columns fill the 138-unit line; the 24th goes to the next line.
  auto a = NewArticle();
  a->AddRow(ALIGN_LEFT, {Text(std::string(24, 'x'))});
  ASSERT_EQ(a->TotalLineCount(), 2);
  EXPECT_EQ(Width(a->Lines[0]), 138);
  EXPECT_EQ(Width(a->Lines[1]), 6);

  // A 22-unit icon before 23 columns: the article carries on below...
  const std::vector<Compound> row = {ImageCompound{"mail_clock"}, Text(std::string(23, 'y'))};
  auto b = NewArticle();
  b->AddRow(ALIGN_LEFT, row);
  ASSERT_EQ(b->TotalLineCount(), 2);
  EXPECT_EQ(Width(b->Lines[0]), 22 + 19 * 6);
  EXPECT_EQ(Width(b->Lines[1]), 4 * 6);
  // ...while a table puts each compound on its own line and cuts a line
  // after the item that crossed 138.
  auto t = NewTable();
  t->AddRow(ALIGN_LEFT, {ImageCompound{"mail_clock"}, Text(std::string(23, 'y'))});
  t->AddRow(ALIGN_LEFT, {Text(std::string(30, 'z'), {}, 40)});
  ASSERT_EQ(t->Rows[0].lines.size(), 2u);
  EXPECT_EQ(Width(t->Rows[0].lines[0]), 22);
  EXPECT_EQ(Width(t->Rows[0].lines[1]), 138);
  ASSERT_EQ(t->Rows[1].lines.size(), 1u);
  EXPECT_EQ(Width(t->Rows[1].lines[0]), 24 * 6);  // the 24th crossed the edge and stays
  game::settings::Current().Lang = "en";
}

TEST_F(PageTest, AlignmentsPlaceLinesAndLinkSegments) {
  // Two columns: a 30-unit name, then a 38-unit picture from x 349.
  auto a = NewArticle();
  a->AddRow(ALIGN_TWO_COLUMNS, {Text("charm"), ImageCompound{"dictionary_omamori"}});
  ASSERT_EQ(a->Lines.size(), 1u);
  const auto& items = a->Lines[0].Items;
  ASSERT_EQ(items.size(), 6u);
  int x = 249;
  for (std::size_t i = 0; i + 1 < items.size(); i++) x += int(items[i].width.v);
  EXPECT_EQ(x, 349);
  EXPECT_EQ(x + int(items.back().width.v), 387);

  // A two-column row whose first compound left nothing is kept as it is.
  auto empty = NewArticle();
  empty->AddRow(ALIGN_TWO_COLUMNS, {Text(""), ImageCompound{"dictionary_omamori"}});
  EXPECT_EQ(empty->TotalLineCount(), 1);

  // A centred 60-unit link covers 39 to 99 after the line's start.
  auto c = NewArticle();
  c->AddRow(ALIGN_CENTER, {Link("0123456789")});
  EXPECT_EQ(c->linkPositions.at(0).Lines, (std::vector<articleLinkPositionLine>{{0, 39, 99}}));
  EXPECT_DOUBLE_EQ(Article::LineLeft(c->Lines[0]), 249 + 39);

  struct Case {
    Align align;
    double left;
  };
  for (const auto& k : std::vector<Case>{{ALIGN_LEFT, 249}, {ALIGN_RIGHT, 387 - 60}, {ALIGN_INDENT, 253}}) {
    auto p = NewArticle();
    p->AddRow(k.align, {Text("0123456789")});
    EXPECT_DOUBLE_EQ(Article::LineLeft(p->Lines[0]), k.left) << k.align;
  }
  // Indented lines hold at most 130 units.
  auto ind = NewArticle();
  ind->AddRow(ALIGN_INDENT, {Text(std::string(23, 'x'))});
  EXPECT_EQ(ind->TotalLineCount(), 2);
  EXPECT_EQ(Width(ind->Lines[0]), 126);
}

TEST_F(PageTest, ClassColoursAndBackground) {
  struct Case {
    std::vector<std::string> classes;
    std::optional<engine::Color> color;
    bool link;
    bool bar;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt, false, false},
      {{"link"}, engine::Color{0, 0, 238, 255}, true, false},
      {{"link", "visited"}, engine::Color{85, 26, 139, 255}, true, false},
      {{"visited", "disabled", "link"}, engine::Color{51, 51, 51, 255}, true, false},
      {{"purple"}, engine::Color{200, 0, 220, 255}, false, false},
      {{"yellow"}, engine::Color{238, 238, 0, 255}, false, true},
      {{"bold"}, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    TextCompound t = Text("a", c.classes);
    EXPECT_EQ(t.ClassColor(), c.color) << ::testing::PrintToString(c.classes);
    EXPECT_EQ(t.IsLink(), c.link);
    EXPECT_EQ(t.BackgroundColor().has_value(), c.bar);
  }
}

TEST_F(PageTest, EmojiComeFromPicturesAndAMissingOneIsAnError) {
  auto images = Text("a\u2600b").Images();
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 3u);
  EXPECT_TRUE((*images)[1].hasOriginalColor);
  EXPECT_FALSE((*images)[0].hasOriginalColor);
  EXPECT_EQ(EmojiPath(0x1F4EC), "images/midnight/emojis/U+1F4EC.png");
  EXPECT_EQ(EmojiPath(0x2600), "images/midnight/emojis/U+2600.png");
  EXPECT_TRUE(IsEmojiWithGlyph(0x1F4F2));
  EXPECT_FALSE(IsEmojiWithGlyph(U'a'));
  auto missing = ImageCompound{"no_such_picture"}.Images();
  EXPECT_FALSE(missing);
}

TEST_F(PageTest, ArticleKeysScrollOnlyPastTenLines) {
  struct Case {
    int lines;
    int downs;
    int offset;
  };
  for (const auto& c : std::vector<Case>{{10, 3, 0}, {11, 3, 1}, {25, 20, 15}, {0, 1, 0}}) {
    auto a = Lines(c.lines);
    Input in;
    for (int i = 0; i < c.downs; i++) a->PressKeyDown(in);
    EXPECT_EQ(in.ScrollOffset, c.offset) << c.lines;
    EXPECT_EQ(in.CursorY, 0);
    for (int i = 0; i < c.downs + 1; i++) a->PressKeyUp(in);
    EXPECT_EQ(in.ScrollOffset, 0);
  }
  // The wheel follows the same bounds: down is a negative turn.
  auto ten = Lines(10);
  EXPECT_EQ(Mouse(*ten, {}, phonetest::WheelBy(-1)).ScrollOffset, 0);
  auto eleven = Lines(11);
  Input in = Mouse(*eleven, {}, phonetest::WheelBy(-1));
  EXPECT_EQ(in.ScrollOffset, 1);
  in = Mouse(*eleven, in, phonetest::WheelBy(-1));
  EXPECT_EQ(in.ScrollOffset, 1);
  in = Mouse(*eleven, in, phonetest::WheelBy(1));
  EXPECT_EQ(in.ScrollOffset, 0);
}

TEST_F(PageTest, ArticleDownScrollsUntilTheNextLinkIsShown) {
  auto a = NewArticle();
  a->AddRow(ALIGN_LEFT, {Link("first")});
  for (int i = 1; i < 12; i++) a->AddRow(ALIGN_LEFT, {Text("text")});
  a->AddRow(ALIGN_LEFT, {Link("second")});
  for (int i = 0; i < 5; i++) a->AddRow(ALIGN_LEFT, {Text("text")});
  ASSERT_EQ(a->linkPositions.at(1).Top(), 12);
  Input in;
  const std::vector<Input> want = {{1, 0}, {2, 0}, {3, 1}};
  for (std::size_t i = 0; i < 3; i++) {
    a->PressKeyDown(in);
    EXPECT_EQ(in, want[i]) << i;
  }
  // Up scrolls back; link 0 is selected once its line is shown again.
  a->PressKeyUp(in);
  EXPECT_EQ(in, (Input{2, 1}));
  a->PressKeyUp(in);
  a->PressKeyUp(in);
  EXPECT_EQ(in, (Input{0, 0}));
  // With link 0 in view, Up just selects it.
  Input shown{0, 1};
  a->PressKeyUp(shown);
  EXPECT_EQ(shown, (Input{0, 0}));
}

TEST_F(PageTest, ArticlePointerSelectsTheLinkUnderIt) {
  auto a = NewArticle();
  a->AddRow(ALIGN_CENTER, {Link("0123456789")});
  a->AddRow(ALIGN_LEFT, {Link("ab"), Link("cd")});
  struct Case {
    double x, y;  // phone units
    int cursor;
  };
  const std::vector<Case> cases = {
      {288, 66, 0},      // the centred link's first unit
      {287.5, 66, 5},    // just left of it
      {347.5, 66, 0},    // its last pixel
      {348, 66, 5},      // its right edge is outside
      {250, 81, 1},      // first link of line 1
      {262, 81, 2},      // second link, same line
      {250, 95.5, 5},    // below the last line
  };
  for (const auto& c : cases) {
    Input in = Mouse(*a, Input{0, 5}, PointerAt(c.x, c.y));
    EXPECT_EQ(in.CursorY, c.cursor) << c.x << "," << c.y;
  }
  // The band test also reaches the line just above the shown ones.
  auto scrolled = NewArticle();
  scrolled->AddRow(ALIGN_LEFT, {Link("top")});
  for (int i = 0; i < 12; i++) scrolled->AddRow(ALIGN_LEFT, {Text("x")});
  EXPECT_EQ(Mouse(*scrolled, Input{1, 7}, PointerAt(250, 55)).CursorY, 0);
}

TEST_F(PageTest, TableKeysFollowTheLinkTest) {
  auto links = NewTable();
  for (int i = 0; i < 7; i++) links->AddRow(ALIGN_LEFT, {Link("row")});
  ASSERT_TRUE(links->isLink());
  Input in{0, 3};
  links->PressKeyDown(in);
  EXPECT_EQ(in, (Input{1, 4}));
  Input last{3, 6};
  links->PressKeyDown(last);
  EXPECT_EQ(last, (Input{3, 6}));
  Input top{3, 3};
  links->PressKeyUp(top);
  EXPECT_EQ(top, (Input{2, 2}));

  auto plain = NewTable();
  for (int i = 0; i < 7; i++) plain->AddRow(ALIGN_LEFT, {Text("row")});
  EXPECT_FALSE(plain->isLink());
  Input p{0, 0};
  for (int i = 0; i < 5; i++) plain->PressKeyDown(p);
  EXPECT_EQ(p, (Input{3, 0}));
  plain->PressKeyUp(p);
  EXPECT_EQ(p, (Input{2, 0}));

  // No rows, or an empty first row: a plain table that cannot scroll.
  for (bool emptyRow : {false, true}) {
    auto t = NewTable();
    if (emptyRow) t->AddRow(ALIGN_LEFT, {});
    EXPECT_FALSE(t->isLink());
    Input e;
    t->PressKeyDown(e);
    t->PressKeyUp(e);
    EXPECT_EQ(e, Input{});
  }
}

TEST_F(PageTest, TablePointerPicksTheRowBoxEvenInAPlainTable) {
  auto plain = NewTable();
  for (int i = 0; i < 7; i++) plain->AddRow(ALIGN_LEFT, {Text("row")});
  struct Case {
    double y;
    int cursor;
  };
  // Shared edges go to the upper box; the pointer outside keeps the cursor.
  for (const auto& c : std::vector<Case>{{65, 2}, {103, 2}, {103.5, 3}, {179, 4}, {217, 5}, {217.5, 9}, {60, 9}}) {
    EXPECT_EQ(Mouse(*plain, Input{2, 9}, PointerAt(300, c.y)).CursorY, c.cursor) << c.y;
  }
  Input in = Mouse(*plain, {}, phonetest::WheelBy(-1, PointerAt(10, 10)));
  EXPECT_EQ(in.ScrollOffset, 1);
}

TEST_F(PageTest, DrawShowsTheSelectedLinkAndTheYellowBar) {
  auto a = NewArticle();
  a->AddRow(ALIGN_LEFT, {Link("selected")});
  a->AddRow(ALIGN_LEFT, {Text("banner", {"yellow"})});
  engine::Image screen = engine::Image::New(1280, 720);
  a->Draw(screen, Input{0, 0});
  // The selected link stands on a bar of its own colour (line 0 from y 65).
  EXPECT_EQ(screen.At(249 * 2 + 1, 65 * 2 + 1), (engine::Color{0, 0, 238, 255}));
  // The yellow line's black bar runs from x 253 to 380, from 4 units above.
  EXPECT_EQ(screen.At(254 * 2, 77 * 2), (engine::Color{0, 0, 0, 255}));
  EXPECT_EQ(screen.At(379 * 2, 77 * 2), (engine::Color{0, 0, 0, 255}));
  EXPECT_EQ(screen.At(381 * 2, 77 * 2).a, 0);
  // Only ten lines are drawn; an offset past the end draws nothing.
  engine::Image empty = engine::Image::New(1280, 720);
  a->Draw(empty, Input{5, 0});
  EXPECT_EQ(empty.At(254 * 2, 77 * 2).a, 0);
}

}  // namespace
