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

// Compares two w-wide pictures channel by channel (colours only where one
// is the window, which may have no alpha), reporting the first few that
// differ; the number that differ.
int Differing(const Image& want, const Image& got, int w, bool window, const char* want_how, const char* got_how) {
  const auto a = want.ReadPremultiplied();
  const auto b = got.ReadPremultiplied();
  EXPECT_EQ(a.size(), b.size());
  int wrong = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if ((!window || i % 4 != 3) && a[i] != b[i] && ++wrong <= 3) {
      ADD_FAILURE() << "pixel " << (i / 4) % w << "," << (i / 4) / w << " channel " << i % 4 << ": " << int(a[i])
                    << " " << want_how << ", " << int(b[i]) << " " << got_how;
    }
  }
  return wrong;
}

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
      EXPECT_EQ(Differing(off, win, w, true, "off screen", "in the window"), 0);
    }
  }
}


// A picture of w x h whose pixel (x, y) is a pattern; set changes some.
Image Pattern(int w, int h, const std::function<void(Pixmap&)>& set = {}) {
  Pixmap p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (int i = 0; i < w * h; ++i) {
    p.rgba[std::size_t(i) * 4] = std::uint8_t(i * 7);
    p.rgba[std::size_t(i) * 4 + 1] = std::uint8_t(i / 3);
    p.rgba[std::size_t(i) * 4 + 2] = std::uint8_t(200 - i % 50);
    p.rgba[std::size_t(i) * 4 + 3] = (i % 5) ? 255 : 90;
  }
  if (set) set(p);
  return Image::FromPixmap(p);
}

void SetPixel(Pixmap& p, int x, int y, Color c) {
  std::uint8_t* px = &p.rgba[(std::size_t(y) * p.width + x) * 4];
  px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
}

// A frame that differs from the last in a part is drawn only where its
// pixels can differ, and gives the pixels of the whole frame drawn at once,
// on an off-screen screen and in the window alike, frame after frame: a
// pixel a part left wrong stays wrong in the frames after it.
TEST_F(FrameTest, APartRedrawnGivesTheWholeFramesPixels) {
  const int w = 160, h = 96;
  constexpr int kFrames = 6;
  struct Scene {
    Image back = Pattern(160, 96), picture = Pattern(40, 40), opaque, other;
    // Empty on its left tile, opaque on its right one.
    Image half = Pattern(32, 16, [](Pixmap& p) {
      for (int i = 0; i < 32 * 16; ++i) {
        std::uint8_t* px = &p.rgba[std::size_t(i) * 4];
        if (i % 32 < 16) px[0] = px[1] = px[2] = px[3] = 0;
        else px[3] = 255;
      }
    });
  };
  struct Case {
    const char* name;
    // Frame f of kFrames; each frame differs from the one before.
    std::function<void(Image&, Scene&, int)> draw;
    std::function<void(Scene&)> between = {};  // before each frame after the first
    enum Drawn { kPart, kWhole, kNothing } drawn = kPart;  // of the frames after the first
  };
  auto at = [](double x, double y, double s = 1) {
    DrawImageOptions o;
    o.geom.Scale(s, s);
    o.geom.Translate(x, y);
    return o;
  };
  // A box that changes colour under a picture magnified four times and
  // filtered linearly: the opaque tile's first two columns of pixels mix in
  // the empty texel beside it, so what lies under them shows through, and
  // they show over the empty tile's last two columns.
  auto box_by_half = [&](float x) {
    return [&at, x](Image& d, Scene& sc, int f) {
      d.Fill(kBlue);
      d.FillRect(x, 30, 2, 8, f % 2 ? kGreen : kRed);
      DrawImageOptions o = at(0, 16, 4);
      o.filter = Filter::Linear;
      d.DrawImage(sc.half, o);
    };
  };
  const std::vector<Case> cases = {
      {"a box moves over pictures",
       [&](Image& d, Scene& sc, int f) {
         d.DrawImage(sc.back, {});
         d.FillRect(10.5f + float(f) * 3, 12, 9, 7, kGrey);
         d.DrawImage(sc.picture, at(8, 8));
       }},
      {"a draw under others changes colour",
       [&](Image& d, Scene& sc, int f) {
         d.Fill(kBlue);
         d.FillRect(30, 30, 20, 20, f % 2 ? kGreen : kRed);
         d.DrawImage(sc.picture, at(25, 25));
         d.StrokeRect(20, 20, 40, 40, 3, kGrey);
       }},
      {"a draw is added",
       [&](Image& d, Scene& sc, int f) {
         d.DrawImage(sc.back, {});
         if (f % 2) d.DrawLine(100, 10, 130, 40, 2, kRed);
         d.DrawImage(sc.picture, at(110, 50));
       }},
      {"a draw is left out",
       [&](Image& d, Scene& sc, int f) {
         d.DrawImage(sc.back, {});
         // No pixel centre on a texel's edge: there the window, whose rows
         // run the other way up, may sample the other texel.
         if (f % 2 == 0) d.DrawImage(sc.picture, at(3.125, 40.625, 0.75));
         d.FillRect(0, 80, 160, 4, kGrey);
       }},
      {"a scaled picture gives way to one that differs in a pixel",
       [&](Image& d, Scene& sc, int f) {
         d.Fill(kGreen);
         d.DrawImage(f % 2 ? sc.other : sc.picture, at(2.25, 1.75, 2));
         d.FillRect(0, 0, 30, 30, kGrey);
       },
       [](Scene& sc) { sc.other = Pattern(40, 40, [](Pixmap& p) { SetPixel(p, 30, 33, kWhite); }); }},
      {"the same, filtered linearly",
       [&](Image& d, Scene& sc, int f) {
         d.Fill(kGreen);
         // Magnified four times, a pixel two to the left of the changed
         // tile's edge still mixes in the texel on that edge.
         DrawImageOptions o = at(4.25, -60.25, 4);
         o.filter = Filter::Linear;
         d.DrawImage(f % 2 ? sc.other : sc.picture, o);
       },
       [](Scene& sc) { sc.other = Pattern(40, 40, [](Pixmap& p) { SetPixel(p, 32, 32, kWhite); }); }},
      {"a picture drawn onto after its pixels came",
       [&](Image& d, Scene& sc, int) {
         d.Fill(kBlue);
         d.DrawImage(sc.picture, at(100, 40));
       },
       // Its tile sums no longer tell its pixels.
       [](Scene& sc) { sc.picture.FillRect(0, 0, 40, 40, kGrey); }},
      {"an opaque picture cut into after its pixels came",
       [&](Image& d, Scene& sc, int) {
         d.Fill(kRed);
         d.DrawImage(sc.opaque, at(20, 20));
       },
       [](Scene& sc) { sc.opaque.SubImage(2, 2, 12, 12).Fill(Color{0, 0, 40, 40}); }},
      {"a picture gives way to a new one alike",
       [&](Image& d, Scene& sc, int f) {
         d.DrawImage(sc.back, {});
         d.DrawImage(f % 2 ? sc.other : sc.picture, at(60, 30));
       },
       [](Scene& sc) { sc.other = Pattern(40, 40); }},
      {"an opaque picture over the whole screen hides what changed under it",
       [&](Image& d, Scene& sc, int f) {
         d.Fill(f % 2 ? kGreen : kBlue);
         d.FillRect(5, 5, 30, 30, f % 2 ? kRed : kGrey);
         DrawImageOptions o = at(0, 0, 10);
         d.DrawImage(sc.opaque, o);
         d.FillRect(40, 40, 8, 8, kGrey);
       },
       {}, Case::kNothing},
      {"a layer changes between bars that stay",
       [&](Image& d, Scene& sc, int f) {
         d.DrawImage(sc.back, at(-3.0 * f - 3.25 * (f % 2), 0));
         d.DrawImage(sc.picture, at(20.25 + f, 30.25));
         d.FillRect(0, 0, 160, 38, kBlack);
         d.FillRect(0, 58, 160, 38, kBlack);
         d.FillRect(4, 40, 30, 4, kGrey);
       }},
      {"an opaque picture short of the last row hides the rest",
       [&](Image& d, Scene& sc, int f) {
         d.Fill(f % 2 ? kGreen : kBlue);
         DrawImageOptions o;
         o.geom.Scale(10, 6);
         o.geom.Translate(0, -1.25);  // the last row's centre is left out
         d.DrawImage(sc.opaque, o);
       }},
      {"the whole screen changes",
       [&](Image& d, Scene& sc, int f) {
         d.Fill(f % 2 ? kGreen : kBlue);
         d.DrawImage(sc.picture, at(50, 20));
       },
       {}, Case::kWhole},
      {"a box changes under the rim of a linearly filtered opaque part", box_by_half(65)},
      {"a box changes beside what a linearly filtered picture spreads into its empty part", box_by_half(60)},
  };
  const bool window_keeps = detail::WindowKeepsFrames();
  for (const bool window : {false, true}) {
    Image drawn = window ? detail::WindowImage(w, h) : Image::New(w, h);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (window ? " in the window" : " off screen"));
      Scene sc;
      sc.opaque = Pattern(16, 16, [](Pixmap& p) {
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
      });
      auto frame = [&](int f, bool force) {
        detail::BeginFrame(drawn);
        drawn.Clear();
        c.draw(drawn, sc, f);
        return detail::EndFrame(force);
      };
      Image once = Image::New(w, h);
      for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        if (f > 0 && c.between) c.between(sc);
        const bool differs = frame(f, f == 0);
        const long long area = detail::LastFrameDrawnArea();
        once.Clear();
        c.draw(once, sc, f);
        // A wrong pixel may stay wrong: the frames after it would only repeat it.
        if (Differing(once, drawn, w, window, "drawn at once", "drawn in part") != 0) break;
        if (f == 0) continue;
        EXPECT_TRUE(differs);
        if (window && !window_keeps) continue;
        if (std::string(c.name) == "a picture gives way to a new one alike") {
          // New pictures with the old pixels change none on the screen.
          EXPECT_EQ(area, 0);
        } else if (c.drawn == Case::kPart) {
          EXPECT_GT(area, 0);
          EXPECT_LT(area, w * h / 4) << "drawn in part";
        } else if (c.drawn == Case::kWhole) {
          EXPECT_EQ(area, w * h) << "drawn whole";
        } else {
          EXPECT_EQ(area, 0) << "nothing that shows changed";
        }
      }
    }
  }
}

// A recorded frame leaves out each draw that shows nothing a later draw
// does not hide (its empty parts count as nothing); the pixels are those
// of every draw run one after the other.
TEST_F(FrameTest, DrawsThatShowNothingThatStaysAreLeftOut) {
  const int w = 192, h = 108;
  // Empty but for an opaque core (two tiles) and a translucent patch below
  // its left half.
  Pixmap m{64, 48, std::vector<std::uint8_t>(64 * 48 * 4)};
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* px = &m.rgba[(std::size_t(y) * 64 + x) * 4];
      if (x >= 16 && x < 48 && y >= 16 && y < 32) {
        px[0] = std::uint8_t(x * 5), px[1] = std::uint8_t(y * 7), px[2] = 90, px[3] = 255;
      } else if (x >= 16 && x < 32 && y >= 32 && y < 40) {
        px[0] = 40, px[1] = 200, px[2] = std::uint8_t(x * 3), px[3] = 90;
      }
    }
  }
  const Image margins = Image::FromPixmap(m);
  const Image back = Pattern(32, 18, [](Pixmap& p) {
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  });
  auto at = [](double x, double y, double sx, double sy = 0) {
    DrawImageOptions o;
    o.geom.Scale(sx, sy == 0 ? sx : sy);
    o.geom.Translate(x, y);
    return o;
  };
  // The scrolling picture of a night: two copies side by side at a
  // fraction of a pixel, bars over its top and bottom.
  auto scene = [&](Image& d, const DrawImageOptions& over, const std::function<void(Image&)>& more = {}) {
    d.DrawImage(back, at(-3.6, 0, 6));
    d.DrawImage(back, at(-3.6 + 192, 0, 6));
    d.DrawImage(margins, over);
    if (more) more(d);
    d.FillRect(0, 0, float(w), 24, kBlack);
    d.FillRect(0, 84, float(w), 24, kBlack);
    d.FillRect(10, 4, 30, 10, kGrey);
  };
  struct Case {
    const char* name;
    std::function<void(Image&)> draw;
    // The same frame without the draws that must be left out: as much work.
    std::function<void(Image&)> without = {};
  };
  auto with = [&](DrawImageOptions o) { return [&scene, o](Image& d) { scene(d, o); }; };
  auto changed = [](DrawImageOptions o, const std::function<void(DrawImageOptions&)>& f) {
    f(o);
    return o;
  };
  // No pixel centre on a texel's edge: there the window, whose rows run
  // the other way up, may sample the other texel.
  const DrawImageOptions tripled = at(10.25, -20.25, 3);
  const std::vector<Case> cases = {
      {"bars over a scrolling picture", with(tripled)},
      // One picture lies under a bar whole, another reaches above the
      // lower bar with its empty top only.
      {"hidden whole, or but for its empty part",
       [&](Image& d) {
         scene(d, at(0, 200, 1), [&](Image& e) {
           e.DrawImage(margins, at(10, -30, 1));
           e.DrawImage(margins, at(100, 70, 1));
         });
       },
       [&](Image& d) { scene(d, at(0, 200, 1)); }},
      {"mirrored", with(at(150.25, 20, -3, 3))},
      {"upside down, stretched", with(at(30.25, 90.75, 2.5, -1.5))},
      {"filtered linearly",
       with(changed(at(20.5, 10.25, 2.5), [](DrawImageOptions& o) { o.filter = Filter::Linear; }))},
      {"faded", with(changed(tripled, [](DrawImageOptions& o) { o.color.ScaleAlpha(0.5f); }))},
      {"brightened", with(changed(tripled, [](DrawImageOptions& o) { o.color.Scale(2.5f, 1, 1, 1); }))},
      {"cut out", with(changed(tripled, [](DrawImageOptions& o) { o.blend = Blend::DestinationOut; }))},
      {"copied", with(changed(tripled, [](DrawImageOptions& o) { o.blend = Blend::Copy; }))},
      {"a part of it",
       [&](Image& d) {
         d.DrawImage(back, at(0, 0, 6));
         d.DrawImage(margins.SubImage(20, 10, 60, 44), at(7.25, 30.25, 2));
         d.FillRect(0, 60, float(w), 30, Color{0, 0, 40, 255});
       }},
      {"a core over a core",
       [&](Image& d) {
         d.Fill(kBlue);
         d.DrawImage(margins, at(0, 0, 2));
         d.DrawImage(margins, at(8.25, 4.25, 2));
         d.FillRect(0, 40, 60, 8, kGrey);
         d.DrawImage(margins, at(-20, -30, 3));
       }},
  };
  for (const bool window : {false, true}) {
    Image drawn = window ? detail::WindowImage(w, h) : Image::New(w, h);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (window ? " in the window" : " off screen"));
      detail::BeginFrame(drawn);
      drawn.Clear();
      c.draw(drawn);
      ASSERT_TRUE(detail::EndFrame(true));
      const detail::FrameWork work = detail::LastFrameWork();
      if (c.without) {
        detail::BeginFrame(drawn);
        drawn.Clear();
        c.without(drawn);
        ASSERT_TRUE(detail::EndFrame(true));
        const detail::FrameWork less = detail::LastFrameWork();
        EXPECT_EQ(work.blended + work.replaced, less.blended + less.replaced) << "the hidden draws are left out";
        detail::BeginFrame(drawn);
        drawn.Clear();
        c.draw(drawn);
        ASSERT_TRUE(detail::EndFrame(true));
      }
      Image once = Image::New(w, h);
      once.Clear();
      c.draw(once);
      EXPECT_EQ(Differing(once, drawn, w, window, "drawn whole", "drawn in pieces"), 0);

    }
  }
}

// An opaque picture hides what it is drawn over; once something less than
// opaque is drawn onto it, it no longer does.
TEST_F(FrameTest, AnOpaquePictureBlendsOnceCutInto) {
  Image opaque = Pattern(8, 8, [](Pixmap& p) {
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  });
  const Color before = opaque.At(2, 2);
  screen.Fill(kGreen);
  screen.DrawImage(opaque, {});
  EXPECT_EQ(screen.At(2, 2), before);
  opaque.SubImage(0, 0, 4, 4).Fill(Color{});
  screen.Fill(kGreen);
  screen.DrawImage(opaque, {});
  EXPECT_EQ(screen.At(2, 2), kGreen) << "a cleared part lets the screen show";
  EXPECT_EQ(screen.At(6, 6), opaque.At(6, 6));
  // Faded, an opaque picture is blended too.
  Image solid = Pattern(8, 8, [](Pixmap& p) {
    for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = (i % 4 == 1 || i % 4 == 3) ? 255 : 0;
  });
  // A glyph page stays see-through however opaque the glyph last put on
  // it (a full block) is.
  const Face face = Face::Embedded(FaceKind::General);
  screen.Fill(kGreen);
  DrawText(screen, "\xe2\x96\x88", face, {});  // U+2588, the last glyph placed
  EXPECT_EQ(screen.At(3, 6), kWhite) << "the block is solid";
  screen.Fill(kGreen);
  DrawText(screen, "o", face, {});
  const Pixmap cell = screen.ReadPixels();
  int ink = 0, other = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 6; ++x) {
      const Color c = cell.At(x, y);
      if (c == kWhite) ++ink;
      else if (c != kGreen) ++other;
    }
  }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(other, 0) << "inside and around the ring the screen shows";
  screen.Fill(kRed);
  DrawImageOptions half;
  half.color.ScaleAlpha(0.5f);
  screen.DrawImage(solid, half);
  const Color c = screen.At(1, 1);
  EXPECT_NEAR(c.r, 128, 1);
  EXPECT_NEAR(c.g, 128, 1);
}

}  // namespace
}  // namespace engine
