// Frame recording: a frame drawn as the last one is known to be the same,
// any change to what it draws or reads is seen, and waiting draws give the
// pixels that immediate drawing gives.
#include "engine/frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "colors.hpp"
#include "engine/run.hpp"
#include "engine/text.hpp"

namespace engine {
namespace {

using namespace test_colors;
constexpr Color kGrey{60, 60, 60, 120};

class FrameTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { ASSERT_TRUE(InitHeadless()); }
  void SetUp() override {
    screen = Image::New(64, 48);
    layer = Image::New(16, 16);
    layer.Fill(kRed);
  }

  // One frame onto the screen, as the run loop draws it.
  bool Frame(const std::function<void()>& draw, bool force = false) {
    detail::BeginFrame(screen);
    screen.Clear();
    draw();
    return detail::EndFrame(force);
  }

  void DrawLayerAt(double x, double y) {
    DrawImageOptions o;
    o.geom.Translate(x, y);
    screen.DrawImage(layer, o);
  }

  Image screen, layer;
};

TEST_F(FrameTest, TellsAnUnchangedFrameFromAChangedOne) {
  struct Case {
    const char* name;
    std::function<void(FrameTest&)> change;  // between two frames drawn alike
    bool differs;
  };
  const std::vector<Case> cases = {
      {"nothing", [](FrameTest&) {}, false},
      {"layer drawn again alike", [](FrameTest& t) {
         t.layer.Clear();
         t.layer.Fill(kRed);
       },
       false},
      {"layer drawn with another colour", [](FrameTest& t) { t.layer.Fill(kBlue); }, true},
      {"a box added to the layer", [](FrameTest& t) { t.layer.FillRect(1, 1, 2, 2, kGreen); }, true},
      {"layer given new pixels", [](FrameTest& t) {
         Pixmap p{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255)};
         t.layer = Image::FromPixmap(p);
       },
       true},
      {"screen drawn outside a frame", [](FrameTest& t) { t.screen.FillRect(0, 0, 1, 1, kGreen); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto draw = [this] {
      screen.FillRect(2, 2, 10, 10, kGrey);
      DrawLayerAt(20, 4);
    };
    Frame(draw);
    EXPECT_FALSE(Frame(draw));
    c.change(*this);
    EXPECT_EQ(Frame(draw), c.differs);
    EXPECT_FALSE(Frame(draw)) << "the frame after the change is the same again";
  }
}

TEST_F(FrameTest, EveryDrawParameterCounts) {
  struct Case {
    const char* name;
    std::function<void(Image&, const Image&)> a, b;
  };
  auto image_with = [](std::function<void(DrawImageOptions&)> set) {
    return [set](Image& s, const Image& l) {
      DrawImageOptions o;
      set(o);
      s.DrawImage(l, o);
    };
  };
  const std::vector<Case> cases = {
      {"box place", [](Image& s, const Image&) { s.FillRect(1, 1, 4, 4, kRed); },
       [](Image& s, const Image&) { s.FillRect(1.5f, 1, 4, 4, kRed); }},
      {"box colour", [](Image& s, const Image&) { s.FillRect(1, 1, 4, 4, kRed); },
       [](Image& s, const Image&) { s.FillRect(1, 1, 4, 4, kBlue); }},
      {"line width", [](Image& s, const Image&) { s.DrawLine(0, 0, 9, 9, 1, kRed); },
       [](Image& s, const Image&) { s.DrawLine(0, 0, 9, 9, 2, kRed); }},
      {"fill", [](Image& s, const Image&) { s.Fill(kRed); }, [](Image& s, const Image&) { s.Fill(kGreen); }},
      {"sub-image target", [](Image& s, const Image&) { s.SubImage(0, 0, 8, 8).Fill(kRed); },
       [](Image& s, const Image&) { s.SubImage(1, 0, 9, 8).Fill(kRed); }},
      {"sub-image source", [](Image& s, const Image& l) { s.DrawImage(l.SubImage(0, 0, 4, 4), {}); },
       [](Image& s, const Image& l) { s.DrawImage(l.SubImage(0, 0, 5, 4), {}); }},
      {"geometry", image_with([](DrawImageOptions& o) { o.geom.Translate(3, 0); }),
       image_with([](DrawImageOptions& o) { o.geom.Translate(3, 1e-9); })},
      {"colour scale", image_with([](DrawImageOptions& o) { o.color.ScaleAlpha(0.5f); }),
       image_with([](DrawImageOptions& o) { o.color.ScaleAlpha(0.51f); })},
      {"blend", image_with([](DrawImageOptions&) {}),
       image_with([](DrawImageOptions& o) { o.blend = Blend::Copy; })},
      {"filter", image_with([](DrawImageOptions&) {}),
       image_with([](DrawImageOptions& o) { o.filter = Filter::Linear; })},
      {"order", [](Image& s, const Image&) {
         s.FillRect(0, 0, 4, 4, kRed);
         s.FillRect(2, 2, 4, 4, kBlue);
       },
       [](Image& s, const Image&) {
         s.FillRect(2, 2, 4, 4, kBlue);
         s.FillRect(0, 0, 4, 4, kRed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame([&] { c.a(screen, layer); });
    EXPECT_FALSE(Frame([&] { c.a(screen, layer); }));
    EXPECT_TRUE(Frame([&] { c.b(screen, layer); }));
  }
}

TEST_F(FrameTest, TextWithNewGlyphsIsANewFrame) {
  const Face face = Face::Embedded(FaceKind::General);
  auto text = [&](const std::string& s) {
    return [&, s] { DrawText(screen, s, face, {}); };
  };
  Frame(text("ab"));
  EXPECT_FALSE(Frame(text("ab")));
  // Glyphs never drawn before go onto the atlas during the frame.
  EXPECT_TRUE(Frame(text("ab\xe9\xaa\xa8q")));
  EXPECT_FALSE(Frame(text("ab\xe9\xaa\xa8q")));
}

// Waiting draws must read their sources as they were when drawn, however the
// frame changes those sources or reads the screen afterwards.
TEST_F(FrameTest, WaitingDrawsGiveTheImmediatePixels) {
  Frame([&] {
    DrawLayerAt(0, 0);  // red
    layer.Fill(kBlue);  // a reused scratch image
    DrawLayerAt(20, 0);
    EXPECT_EQ(screen.At(25, 5), kBlue) << "reading the screen mid-frame sees its draws";
    layer.FillRect(0, 0, 16, 16, kGreen);
    DrawLayerAt(40, 0);
    Image copy = Image::New(64, 48);
    copy.DrawImage(screen, {});  // the screen as a source
    screen.Clear();
    screen.DrawImage(copy, {});
  });
  const Pixmap p = screen.ReadPixels();
  EXPECT_EQ(p.At(5, 5), kRed);
  EXPECT_EQ(p.At(25, 5), kBlue);
  EXPECT_EQ(p.At(45, 5), kGreen);
  EXPECT_EQ(p.At(5, 30), Color{});
}

TEST_F(FrameTest, AnUnchangedFrameLeavesTheScreenAsItWas) {
  auto draw = [&] {
    screen.Fill(kGreen);
    DrawLayerAt(8, 8);
  };
  Frame(draw);
  // A frame partly drawn early (its source changes mid-frame) is drawn whole.
  auto partly = [&] {
    screen.Fill(kGreen);
    DrawLayerAt(8, 8);
    layer.Fill(kBlue);
    layer.Fill(kRed);
  };
  for (const auto& f : {std::function<void()>(draw), std::function<void()>(partly)}) {
    EXPECT_FALSE(Frame(f));
    const Pixmap p = screen.ReadPixels();
    EXPECT_EQ(p.At(0, 0), kGreen);
    EXPECT_EQ(p.At(10, 10), kRed);
  }
  EXPECT_TRUE(Frame(draw, /*force=*/true));
}

// The window's own surface takes the same draws as an off-screen screen
// and gives the same pixels, shape edges through pixel centres included.
TEST_F(FrameTest, DrawingIntoTheWindowGivesTheOffScreenPixels) {
  const int w = 64, h = 48;
  int ww = 0, wh = 0;
  WindowSize(&ww, &wh);
  ASSERT_GE(ww, w);
  ASSERT_GE(wh, h);
  Pixmap checker{5, 5, std::vector<std::uint8_t>(5 * 5 * 4)};
  for (int i = 0; i < 25; ++i) {
    const std::uint8_t v = (i % 2) ? 255 : 40;
    checker.rgba[i * 4] = v;
    checker.rgba[i * 4 + 1] = std::uint8_t(255 - v);
    checker.rgba[i * 4 + 2] = std::uint8_t(i * 10);
    checker.rgba[i * 4 + 3] = (i % 3) ? 255 : 128;
  }
  const Image glow = Image::FromPixmap(checker);
  struct Case {
    const char* name;
    std::function<void(Image&, double)> draw;  // at a sub-pixel offset
    bool any_offset;  // else only where pixel centres sample texel insides
  };
  auto picture = [&](std::function<void(DrawImageOptions&, double)> set) {
    return [&glow, set](Image& d, double f) {
      DrawImageOptions o;
      set(o, f);
      d.DrawImage(glow, o);
    };
  };
  const std::vector<Case> cases = {
      {"boxes", [](Image& d, double f) { d.FillRect(2 + f, 2 + f, 20.25f, 10.5f, kGrey); }, true},
      {"stroke", [](Image& d, double f) { d.StrokeRect(4 + f, 20 + f, 12, 8, 3, kBlue); }, true},
      {"line", [](Image& d, double f) { d.DrawLine(0, 40 + f, 30, 30 - f, 2, kGreen); }, true},
      {"sub-image", [](Image& d, double) { d.SubImage(30, 20, 40, 30).Fill(kRed); }, true},
      {"picture", picture([](DrawImageOptions& o, double f) { o.geom.Translate(24 + f, 2 + f); }), false},
      {"picture doubled", picture([](DrawImageOptions& o, double f) {
         o.geom.Scale(2, 2);
         o.geom.Translate(40 + f, 30 + f);
       }),
       false},
      {"picture faded, linear", picture([](DrawImageOptions& o, double f) {
         o.geom.Translate(3 + f, 30 + f);
         o.color.ScaleAlpha(0.6f);
         o.filter = Filter::Linear;
       }),
       false},
      {"picture brightened", picture([](DrawImageOptions& o, double f) {
         o.geom.Translate(44 + f, 4);
         o.color.Scale(2.5f, 1, 1, 1);
       }),
       false},
      {"picture cut out", picture([](DrawImageOptions& o, double f) {
         o.geom.Translate(4, 4 + f);
         o.blend = Blend::DestinationOut;
       }),
       false},
  };
  Image off = Image::New(w, h);
  Image win = detail::WindowImage(w, h);
  for (const double f : {0.0, 0.125, 0.25, 0.5, 0.75, 1.0 / 3}) {
    for (const Case& c : cases) {
      // A centre on a texel edge may sample either texel, rows running
      // the other way up in the window.
      if (!c.any_offset && f == 0.5) continue;
      SCOPED_TRACE(testing::Message() << c.name << " at +" << f);
      off.Fill(Color{10, 20, 30, 255});
      c.draw(off, f);
      detail::BeginFrame(win);
      win.Fill(Color{10, 20, 30, 255});
      c.draw(win, f);
      ASSERT_TRUE(detail::EndFrame(true));
      // The window shows colours only (a screen is opaque there), so alpha
      // is left out: a window surface may have no alpha channel.
      const auto a = off.ReadPremultiplied();
      const auto b = win.ReadPremultiplied();
      ASSERT_EQ(a.size(), b.size());
      int differ = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 != 3 && a[i] != b[i] && ++differ <= 3) {
          ADD_FAILURE() << "pixel " << (i / 4) % w << "," << (i / 4) / w << " channel " << i % 4 << ": "
                        << int(a[i]) << " off screen, " << int(b[i]) << " in the window";
        }
      }
      EXPECT_EQ(differ, 0);
    }
  }
}

}  // namespace
}  // namespace engine
