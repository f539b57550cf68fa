#include "engine/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/run.hpp"

namespace engine {
namespace {

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitHeadless()); }
  Face face = Face::Embedded(FaceKind::General);
};

// Columns that hold any opaque pixel, as [first, last].
void InkSpan(const Image& img, int* first, int* last) {
  Pixmap p = img.ReadPixels();
  *first = p.width;
  *last = -1;
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y)
      if (p.At(x, y).a > 0) {
        *first = std::min(*first, x);
        *last = std::max(*last, x);
      }
}

TEST_F(TextTest, Metrics) {
  EXPECT_EQ(face.Ascent(), 12);
  EXPECT_EQ(face.Descent(), 4);
  EXPECT_EQ(face.LineHeight(), 16);
  EXPECT_EQ(face.Advance(U'a'), 6);
  EXPECT_EQ(face.Advance(U'あ'), 12);
  EXPECT_EQ(face.Advance(U'한'), 12);
  EXPECT_EQ(face.Advance(U'漢'), 12);
}

TEST_F(TextTest, Measure) {
  double w, h;
  Measure("abc", face, 0, &w, &h);
  EXPECT_EQ(w, 18);
  EXPECT_EQ(h, 16);
  Measure("ab\nあいう\n", face, 20, &w, &h);
  EXPECT_EQ(w, 36);
  EXPECT_EQ(h, 2 * 20 + 16);
  Measure("", face, 0, &w, &h);
  EXPECT_EQ(w, 0);
}

TEST_F(TextTest, ScaledTextIsScaledLayout) {
  DrawTextOptions o;
  o.geom.Translate(1, 1);
  Image one = Image::New(40, 20);
  DrawText(one, "abc", face, o);
  int f1, l1;
  InkSpan(one, &f1, &l1);
  ASSERT_LE(f1, l1);

  DrawTextOptions o2;
  o2.geom.Scale(2, 2);
  o2.geom.Translate(2, 2);
  Image two = Image::New(80, 40);
  DrawText(two, "abc", face, o2);
  int f2, l2;
  InkSpan(two, &f2, &l2);
  EXPECT_EQ(f2 - 2, 2 * (f1 - 1));
  EXPECT_EQ(l2 - 2, 2 * (l1 - 1) + 1);
  // Three narrow columns at scale 2: the ink stays inside 2 x 6 x 3 pixels
  // and the last glyph starts past two advances.
  EXPECT_LT(l2 - 2, 2 * 6 * 3);
  EXPECT_GE(l2 - 2, 2 * 6 * 2);

  // Glyph by glyph at the same places gives the same picture.
  Image parts = Image::New(80, 40);
  for (int i = 0; i < 3; ++i) {
    DrawTextOptions p = o2;
    p.geom.Translate(2 * 6 * i, 0);
    DrawText(parts, std::string(1, char('a' + i)), face, p);
  }
  EXPECT_EQ(parts.ReadPixels().rgba, two.ReadPixels().rgba);

  // Kept for a look by eye: the text on a dark ground, with a Japanese line.
  Image shot = Image::New(200, 80);
  shot.Fill(Color{30, 30, 60, 255});
  shot.DrawImage(two, DrawImageOptions{});
  DrawTextOptions jp;
  jp.geom.Scale(2, 2);
  jp.geom.Translate(4, 40);
  jp.color.ScaleWithColor(Color{255, 220, 120, 255});
  DrawText(shot, "日本語と한국어", face, jp);
  EXPECT_TRUE(SavePNG(shot.ReadPixels(), std::string(ORIHA_BINARY_DIR) + "/text_scale2.png"));
}

TEST_F(TextTest, WideGlyphsAdvanceTwice) {
  auto gs = AppendGlyphs("aあbか", face, DrawTextOptions{});
  ASSERT_EQ(gs.size(), 4u);
  // Pen positions, less each glyph's own bearing, are 0, 6, 18, 24.
  double w;
  double h;
  Measure("aあbか", face, 0, &w, &h);
  EXPECT_EQ(w, 6 + 12 + 6 + 12);
  Measure("ああ", face, 0, &w, &h);
  double narrow;
  Measure("aa", face, 0, &narrow, &h);
  EXPECT_EQ(w, 2 * narrow);
  EXPECT_EQ(gs[0].start_index, 0);
  EXPECT_EQ(gs[1].start_index, 1);
  EXPECT_EQ(gs[2].start_index, 4);
  EXPECT_EQ(gs[3].start_index, 5);
  for (const auto& g : gs) EXPECT_TRUE(g.image.Valid());
}

TEST_F(TextTest, AlignmentShiftsByMeasuredSize) {
  const std::string text = "ab\nあいう";  // lines 12 and 36 wide
  DrawTextOptions start;
  start.line_spacing = 20;
  auto base = AppendGlyphs(text, face, start);
  ASSERT_EQ(base.size(), 5u);  // the line feed yields no glyph
  EXPECT_EQ(base[2].start_index, 3);

  struct Case {
    Align primary, secondary;
    double dx_line0, dx_line1, dy;
  };
  const double height = 20 + 16;
  for (const Case& c : {
           Case{Align::Center, Align::Start, -6, -18, 0},
           Case{Align::End, Align::Start, -12, -36, 0},
           Case{Align::Start, Align::Center, 0, 0, -height / 2},
           Case{Align::Start, Align::End, 0, 0, -height},
           Case{Align::Center, Align::Center, -6, -18, -height / 2},
       }) {
    DrawTextOptions o = start;
    o.primary = c.primary;
    o.secondary = c.secondary;
    auto gs = AppendGlyphs(text, face, o);
    ASSERT_EQ(gs.size(), base.size());
    for (std::size_t i = 0; i < gs.size(); ++i) {
      EXPECT_EQ(gs[i].x - base[i].x, i < 2 ? c.dx_line0 : c.dx_line1) << i;
      EXPECT_EQ(gs[i].y - base[i].y, c.dy) << i;
    }
  }
  // Lines are line_spacing apart.
  DrawTextOptions plain;
  auto p = AppendGlyphs("a\na", face, plain);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].y - p[0].y, 16);
  EXPECT_EQ(p[1].x, p[0].x);
  EXPECT_EQ(base[3].y - base[2].y, 0);
}

TEST_F(TextTest, CenteredDrawIsCentred) {
  Image img = Image::New(60, 20);
  DrawTextOptions o;
  o.primary = Align::Center;
  o.geom.Translate(30, 2);
  DrawText(img, "ああ", face, o);
  int f, l;
  InkSpan(img, &f, &l);
  EXPECT_GE(f, 30 - 12);
  EXPECT_LE(l, 30 + 11);
  EXPECT_LT(f, 30 - 6);
  EXPECT_GT(l, 30 + 6);
}

TEST_F(TextTest, UnknownAndBlankCodePointsAdvanceWithoutInk) {
  // A private-use code point the font lacks, a space and a broken byte.
  auto gs = AppendGlyphs("a\U0010FFFD b\xff", face, DrawTextOptions{});
  ASSERT_EQ(gs.size(), 5u);
  EXPECT_FALSE(gs[1].image.Valid());
  EXPECT_FALSE(gs[2].image.Valid());
  EXPECT_EQ(face.Advance(U'\U0010FFFD'), 6);
  EXPECT_EQ(face.Advance(U'\u200B'), 0);
  double w, h;
  Measure("a\U0010FFFD b", face, 0, &w, &h);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(gs[4].start_index, 7);
}

TEST_F(TextTest, TintAndDebugPrint) {
  Image img = Image::New(40, 20);
  DrawTextOptions o;
  o.color.ScaleWithColor(Color{255, 0, 0, 255});
  DrawText(img, "W", face, o);
  Pixmap p = img.ReadPixels();
  int inked = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      Color c = p.At(x, y);
      if (c.a == 0) continue;
      ++inked;
      EXPECT_EQ(c, (Color{255, 0, 0, 255}));
    }
  EXPECT_GT(inked, 0);
  // Narrow glyphs are the general face's in all three kinds.
  for (FaceKind k : {FaceKind::SimplifiedChinese, FaceKind::TraditionalChinese}) {
    Image other = Image::New(40, 20);
    DrawText(other, "W", Face::Embedded(k), o);
    EXPECT_EQ(other.ReadPixels().rgba, p.rgba);
  }

  Image dbg = Image::New(40, 20);
  dbg.DebugPrint("FPS", 2, 2);
  int f, l;
  InkSpan(dbg, &f, &l);
  EXPECT_GE(f, 2);
  EXPECT_LT(l, 2 + 18);
  EXPECT_EQ(dbg.ReadPixels().At(0, 0), Color{});
}

Pixmap Drawn(const std::string& text, FaceKind kind) {
  Image img = Image::New(40, 20);
  DrawText(img, text, Face::Embedded(kind), DrawTextOptions{});
  return img.ReadPixels();
}

// The Chinese faces draw Han characters in their region's forms: 骨 differs
// between the general (Japanese forms), simplified and traditional faces.
// What a regional face lacks, and every narrow character, comes from the
// general face, and the layout is the same in all three.
TEST_F(TextTest, RegionalFacesDrawTheirOwnHanForms) {
  const auto ja = Drawn("骨", FaceKind::General).rgba;
  const auto cn = Drawn("骨", FaceKind::SimplifiedChinese).rgba;
  const auto tw = Drawn("骨", FaceKind::TraditionalChinese).rgba;
  EXPECT_NE(cn, tw);
  EXPECT_NE(cn, ja);
  EXPECT_NE(tw, ja);
  for (const char* text : {"a1!", "한글", "\xEF\xBF\xBD"}) {
    const auto general = Drawn(text, FaceKind::General).rgba;
    EXPECT_EQ(Drawn(text, FaceKind::SimplifiedChinese).rgba, general) << text;
    EXPECT_EQ(Drawn(text, FaceKind::TraditionalChinese).rgba, general) << text;
  }
  for (FaceKind k : {FaceKind::SimplifiedChinese, FaceKind::TraditionalChinese}) {
    DrawTextOptions o;
    const auto glyphs = AppendGlyphs("骨a說", Face::Embedded(k), o);
    ASSERT_EQ(glyphs.size(), 3u);
    // The pen advances 12, 6 as in the general face; ink stays in the line.
    EXPECT_LT(glyphs[0].x, 12);
    EXPECT_GE(glyphs[1].x, 12);
    EXPECT_GE(glyphs[2].x, 18);
    for (const auto& g : glyphs) {
      ASSERT_TRUE(g.image.Valid());
      EXPECT_GE(g.y, 0);
      EXPECT_LE(g.y + g.image.Height(), 16);
    }
    EXPECT_EQ(Face::Embedded(k).Advance(U'骨'), 12);
    double w, h;
    Measure("骨a說", Face::Embedded(k), 0, &w, &h);
    EXPECT_EQ(w, 30);
  }
}

// A colour scale with alpha 0 adds the glyphs' colour onto what is below
// instead of covering it.
TEST_F(TextTest, AddedTextLightsABar) {
  Image bar = Image::New(40, 20);
  bar.Fill(Color{0, 0, 60, 255});
  DrawTextOptions o;
  o.color = ColorScale{1, 0.5f, 0, 0};
  DrawText(bar, "W", face, o);
  Pixmap p = bar.ReadPixels();
  int inked = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      Color c = p.At(x, y);
      if (c == Color{0, 0, 60, 255}) continue;
      ++inked;
      EXPECT_EQ(c, (Color{255, 128, 60, 255})) << x << "," << y;
    }
  EXPECT_GT(inked, 0);
}

// Layout metrics need no video and may be asked from several threads.
TEST(FaceMetrics, ConcurrentMeasure) {
  Face face = Face::Embedded(FaceKind::General);
  std::vector<std::thread> threads;
  std::vector<double> widths(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (char32_t c = 0x4E00 + t; c < 0x4E00 + 400; c += 4) face.Advance(c);
      double h;
      Measure("こんにちは、世界", face, 0, &widths[t], &h);
    });
  }
  for (auto& th : threads) th.join();
  for (double w : widths) EXPECT_EQ(w, 8 * 12);
}

}  // namespace
}  // namespace engine
