#include <gtest/gtest.h>

#include "engine/run.hpp"
#include "engine/text.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_fixture.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/multicolor.hpp"
#include "game/util/textwidth.hpp"

namespace {

namespace fu = game::util::fontutil;

class TextDraw : public game::testing::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    Use("1920x1080");
    game::settings::Current().Lang = "ja";
  }
  // The last column holding ink of the text drawn at a layout.
  static int LastInk(const std::string& text, fu::Layout l) {
    engine::Image img = engine::Image::New(400, 80);
    engine::DrawText(img, text, fu::Font(), fu::Option(l));
    auto p = img.ReadPixels();
    int last = -1;
    for (int x = 0; x < p.width; ++x)
      for (int y = 0; y < p.height; ++y)
        if (p.At(x, y).a > 0) last = std::max(last, x);
    return last;
  }
};

TEST_F(TextDraw, ScaledWidthFollowsColumns) {
  ASSERT_EQ(fu::Scale(fu::LAYOUT_SMALL), 2);
  const int end = LastInk("X", fu::LAYOUT_SMALL);
  ASSERT_GT(end, 0);
  // A prefix pushes the final glyph by its columns x Size / 2.
  const std::string prefix = "abc日本";
  ASSERT_EQ(game::util::StringWidth(prefix), 7);
  EXPECT_EQ(LastInk(prefix + "X", fu::LAYOUT_SMALL) - end, fu::Size(fu::LAYOUT_SMALL) * 7 / 2);
  // A wide glyph advances twice as far as a narrow one.
  int narrow = LastInk("aX", fu::LAYOUT_SMALL) - end;
  int wide = LastInk("あX", fu::LAYOUT_SMALL) - end;
  EXPECT_EQ(narrow, 12);
  EXPECT_EQ(wide, 2 * narrow);
}

TEST_F(TextDraw, MulticolorRuns) {
  game::util::MulticolorText m;
  m.Colortexts = {{"ab", {255, 0, 0, 255}}, {"cd", {0, 255, 0, 255}}, {"e", {0, 0, 255, 255}}};
  m.Font = fu::Font();
  m.Scales = fu::LAYOUT_SMALL;
  EXPECT_EQ(m.FullMessage(), "abcde");
  m.CreateGlyphs();
  EXPECT_EQ(m.colortextPositions, (std::vector<int>{2, 4, 5}));
  ASSERT_EQ(m.glyphs.size(), 5u);

  engine::Image img = engine::Image::New(200, 60);
  m.Draw(img, 0, 0, false, false);
  auto p = img.ReadPixels();
  // Each glyph cell is 12 pixels wide at scale 2; find its colour.
  auto cellColour = [&](int cell) {
    for (int x = cell * 12; x < cell * 12 + 12; ++x)
      for (int y = 0; y < 32; ++y)
        if (p.At(x, y).a > 0) return p.At(x, y);
    return engine::Color{};
  };
  const engine::Color want[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  for (int i = 0; i < 5; ++i) {
    auto c = cellColour(i);
    EXPECT_EQ(c.r > 128, want[i].r > 128) << i;
    EXPECT_EQ(c.g > 128, want[i].g > 128) << i;
    EXPECT_EQ(c.b > 128, want[i].b > 128) << i;
  }

  // Centring moves the text left by half its scaled width.
  engine::Image centred = engine::Image::New(200, 60);
  m.Draw(centred, 100, 30, true, true);
  auto q = centred.ReadPixels();
  int first = q.width;
  for (int x = 0; x < q.width && first == q.width; ++x)
    for (int y = 0; y < q.height; ++y)
      if (q.At(x, y).a > 0) {
        first = x;
        break;
      }
  EXPECT_GE(first, 100 - 30);  // 5 columns x 6 x 2 / 2
  EXPECT_LT(first, 100 - 30 + 12);
}

// The language picks the face: Chinese readers see their own Han forms.
TEST_F(TextDraw, LanguagePicksTheRegionalFace) {
  auto drawn = [](const std::string& lang) {
    game::settings::Current().Lang = lang;
    engine::Image img = engine::Image::New(40, 40);
    engine::DrawText(img, "骨", fu::Font(), fu::Option(fu::LAYOUT_SMALL));
    return img.ReadPixels().rgba;
  };
  const auto ja = drawn("ja"), ko = drawn("ko"), en = drawn("en"), cn = drawn("zh-cn"), tw = drawn("zh-tw");
  EXPECT_EQ(ko, ja);
  EXPECT_EQ(en, ja);
  EXPECT_NE(cn, ja);
  EXPECT_NE(tw, ja);
  EXPECT_NE(cn, tw);
}

}  // namespace
