/*
 * Draws small pictures without a window, reads the pixels back and compares them with values
 * worked out by hand. The fixture starts the engine headless before the tests, which then build
 * their own images, so they share no pictures. Colours given to fills and expected from At are
 * premultiplied, while the rgba bytes of a Pixmap are straight, and upload and read-back convert
 * between the two. ExpectNear and ExpectPixels absorb the rounding that blending brings. Outside a
 * frame a draw shows in the next read; between BeginFrame and EndFrame it waits, and holds its
 * source picture meanwhile.
 */
#include "engine/graphics.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "engine/fault.hpp"
#include "colors.hpp"
#include "engine/frame.hpp"
#include "engine/image_impl.hpp"
#include "engine/run.hpp"

namespace engine {
namespace {

using namespace test_colors;

class GraphicsTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before its first test, because images need a started engine.
  static void SetUpTestSuite() { ASSERT_TRUE(InitHeadless()); }
};

// Colours are premultiplied; allow a step of rounding.
void ExpectNear(Color got, Color want, const char* where, int tol = 2) {
  // The checks below sit on the same lines for all callers, so the trace is what tells which pixel
  // or case failed.
  SCOPED_TRACE(where);
  // The tolerance is per channel and absolute: half of 255 is 127.5, so 127 and 128 must both
  // pass.
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
  EXPECT_NEAR(got.a, want.a, tol);
}

// One probe of a picture: a position and the premultiplied colour expected there.
struct PixelCase {
  int x, y;
  Color want;
};

// Takes a finished read-back, so many probes cost one ReadPixels call. A wrong pixel does not stop
// the rest, which shows the shape of a misplaced draw.
void ExpectPixels(const Pixmap& p, const std::vector<PixelCase>& cases, int tol = 2) {
  for (const auto& c : cases) {
    std::string where = fmt::format("pixel ({}, {})", c.x, c.y);
    ExpectNear(p.At(c.x, c.y), c.want, where.c_str(), tol);
  }
}

TEST_F(GraphicsTest, NewImageIsTransparentAndFillCovers) {
  Image img = Image::New(8, 4);
  EXPECT_EQ(img.Width(), 8);
  EXPECT_EQ(img.Height(), 4);
  // Checked before the first fill, since a new image must start out transparent and not with
  // leftover memory.
  EXPECT_EQ(img.At(3, 2), kNone);
  img.Fill(Color{10, 20, 30, 255});
  Pixmap p = img.ReadPixels();
  ASSERT_EQ(p.width, 8);
  ASSERT_EQ(p.height, 4);
  // Opaque colours need no rounding between straight and premultiplied, so equality can be exact.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, y), (Color{10, 20, 30, 255}));
  // Fill replaces, also with a translucent colour.
  img.Fill(Color{0, 0, 80, 100});
  // Had the fill blended over the earlier {10, 20, 30, 255}, alpha would stay 255 and red would be
  // about 6; a replaced pixel has alpha 100 and red 0.
  ExpectNear(img.At(0, 0), Color{0, 0, 80, 100}, "translucent fill");
  img.Clear();
  EXPECT_EQ(img.At(7, 3), kNone);
  // A default image holds no picture, yet can still be asked for its size.
  EXPECT_EQ(Image().Width(), 0);
}

TEST_F(GraphicsTest, RotatedScaledColourScaledDraw) {
  // 4x2: left half red, right half blue.
  Image src = Image::New(4, 2);
  src.Fill(kBlue);
  src.FillRect(0, 0, 2, 2, kRed);
  Image dst = Image::New(32, 32);
  DrawImageOptions o;
  // Each call applies after the ones before it, so the order matters: translating before the
  // rotation would swing the offset round the origin too. Source x becomes target y, so the red
  // half, x 0..2, scales to 0..4 and lands on rows 10 to 13, with blue on 14 to 17.
  o.geom.Scale(2, 3);  // 8x6
  o.geom.Rotate(std::numbers::pi / 2);  // x in [-6, 0], y in [0, 8]
  o.geom.Translate(20, 10);  // x in [14, 20], y in [10, 18]
  // Scales all four premultiplied channels, so 255 red with alpha 255 becomes about 128 with alpha
  // 128.
  o.color.ScaleAlpha(0.5f);
  dst.DrawImage(src, o);
  // Red keeps its red at half opacity; the blue half likewise.
  const Color half_red{128, 0, 0, 128}, half_blue{0, 0, 128, 128};
  // The probes sit on both sides of each edge: columns 14 and 19 are the outermost ones covered,
  // 13 and 20 the first ones outside, and likewise rows 9 and 18. A draw off by one pixel fails
  // here.
  ExpectPixels(dst.ReadPixels(), {
                                     {14, 10, half_red},
                                     {19, 13, half_red},
                                     {14, 14, half_blue},
                                     {19, 17, half_blue},
                                     {13, 12, kNone},
                                     {20, 12, kNone},
                                     {16, 9, kNone},
                                     {16, 18, kNone},
                                 });
}

TEST_F(GraphicsTest, ColourScaleTints) {
  Image src = Image::New(1, 1);
  src.Fill(Color{200, 100, 50, 255});
  Image dst = Image::New(1, 1);
  DrawImageOptions o;
  // Multiplies channel by channel with 255 as one: green 100 * 128 / 255 gives 50, and blue times
  // 0 gives 0.
  o.color.ScaleWithColor(Color{255, 128, 0, 255});
  dst.DrawImage(src, o);
  ExpectNear(dst.At(0, 0), Color{200, 50, 0, 255}, "tinted");
}

TEST_F(GraphicsTest, SourceOverMixesPremultiplied) {
  Image dst = Image::New(4, 4);
  dst.Fill(kBlue);
  // Source-over is source + target * (1 - source alpha). Blue keeps 255 * 127 / 255 = 127 and
  // alpha is 128 + 127 = 255. Column 2 lies outside the rectangle and stays pure blue.
  dst.FillRect(0, 0, 2, 4, Color{128, 0, 0, 128});
  ExpectPixels(dst.ReadPixels(), {{0, 0, Color{128, 0, 127, 255}}, {2, 0, kBlue}});
  // Translucent over transparent keeps its own colour.
  Image clear = Image::New(2, 2);
  clear.FillRect(0, 0, 2, 2, Color{0, 50, 25, 64});
  // With nothing below, the source is stored as given; a blend that multiplied by alpha again
  // would leave green near 13 instead of 50.
  ExpectNear(clear.At(1, 1), Color{0, 50, 25, 64}, "over transparent");
}

// What each kind of draw leaves over a known background, read back as
// stored (premultiplied).
TEST_F(GraphicsTest, ColourCasesOverKnownBackgrounds) {
  constexpr Color kGrey{50, 50, 50, 255};
  constexpr Color kHalfGreen{0, 128, 0, 128};
  // Returns a closure that captures by value, because it is kept in the table and runs long after
  // this call's parameters are gone.
  auto image = [](Color c, ColorScale scale, Blend blend = Blend::SourceOver) {
    return [=](Image& dst) {
      Image src = Image::New(4, 4);
      src.Fill(c);
      DrawImageOptions o;
      o.color = scale;
      o.blend = blend;
      dst.DrawImage(src, o);
    };
  };
  auto rect = [](Color c) { return [=](Image& dst) { dst.FillRect(0, 0, 4, 4, c); }; };
  // Fades colour and alpha together, unlike a scale such as {1, 1, 1, 0.5f}, which lowers the
  // alpha alone and so makes the draw partly additive.
  auto faded = [](float f) {
    ColorScale s;
    s.ScaleAlpha(f);
    return s;
  };
  // One draw onto one background; the name labels a failure.
  struct Case {
    const char* name;
    Color background;
    std::function<void(Image&)> draw;
    Color want;
  };
  // Source-over results follow source + target * (1 - alpha), capped at 255, with the scale
  // applied to the source first. Alpha 0 therefore adds light: 50 + 100 = 150. For "brightened and
  // half covering", 100 doubles to 200 and alpha halves, so blue is 200 + 200 * 0.5 = 300, stored
  // as 255. Destination-out gives target * (1 - alpha): 255 * 127 / 255 = 127, whatever the
  // source's colour.
  const std::vector<Case> cases = {
      // Rectangles.
      {"opaque covers", kBlue, rect(kRed), kRed},
      {"light added, alpha 0", kBlack, rect(Color{100, 100, 100, 0}), Color{100, 100, 100, 255}},
      {"light added onto grey", kGrey, rect(Color{100, 0, 0, 0}), Color{150, 50, 50, 255}},
      {"light added saturates", kWhite, rect(Color{100, 100, 100, 0}), kWhite},
      {"translucent grey", kBlack, rect(Color{80, 80, 80, 80}), Color{80, 80, 80, 255}},
      {"dim", kWhite, rect(Color{0, 0, 0, 150}), Color{105, 105, 105, 255}},
      {"half red over blue", kBlue, rect(Color{128, 0, 0, 128}), Color{128, 0, 127, 255}},
      {"added light over transparent stays", kNone, rect(Color{100, 100, 100, 0}), Color{100, 100, 100, 0}},
      {"translucent over translucent", kHalfGreen, rect(Color{64, 0, 0, 64}), Color{64, 96, 0, 160}},
      {"line adds", Color{100, 0, 0, 255},
       [](Image& d) { d.DrawLine(0, 1.5f, 4, 1.5f, 4, Color{0, 100, 0, 0}); }, Color{100, 100, 0, 255}},
      {"stroke adds", kBlack, [](Image& d) { d.StrokeRect(1, 1, 2, 2, 2, Color{0, 0, 90, 0}); },
       Color{0, 0, 90, 255}},
      // Images with colour scales.
      {"plain image", kBlue, image(Color{10, 20, 30, 255}, {}), Color{10, 20, 30, 255}},
      {"scale alpha 0 adds", kGrey, image(Color{100, 0, 0, 255}, {1, 1, 1, 0}), Color{150, 50, 50, 255}},
      {"white added onto black", kBlack, image(kWhite, {1, 1, 1, 0}), kWhite},
      {"faded to half", kBlack, image(kWhite, faded(0.5f)), Color{128, 128, 128, 255}},
      {"tinted", kBlack, image(Color{200, 100, 50, 255}, {1, 0.5f, 0, 1}), Color{200, 50, 0, 255}},
      {"doubled", kBlack, image(Color{100, 50, 0, 255}, {2, 2, 2, 1}), Color{200, 100, 0, 255}},
      {"tripled red saturates", kBlack, image(Color{100, 100, 100, 255}, {3, 1, 1, 1}),
       Color{255, 100, 100, 255}},
      {"four and a half times", kBlack, image(Color{20, 40, 0, 255}, {4.5f, 4.5f, 1, 1}),
       Color{90, 180, 0, 255}},
      {"brightened and half covering", Color{0, 0, 200, 255}, image(Color{100, 100, 100, 255}, {2, 2, 2, 0.5f}),
       Color{200, 200, 255, 255}},
      {"brightened translucent source", kBlack, image(Color{50, 0, 0, 128}, {2, 1, 1, 1}), Color{100, 0, 0, 255}},
      {"brightened over transparent keeps alpha", kNone, image(Color{50, 0, 0, 128}, {2, 1, 1, 1}),
       Color{100, 0, 0, 128}},
      // Destination-out cuts by the source's alpha only.
      {"cut by half", kGreen, image(Color{255, 255, 255, 128}, {}, Blend::DestinationOut), Color{0, 127, 0, 127}},
      {"cut whole", kGreen, image(kWhite, {}, Blend::DestinationOut), kNone},
      {"cut ignores brightening", kGreen, image(Color{128, 128, 128, 128}, {3, 3, 3, 1}, Blend::DestinationOut),
       Color{0, 127, 0, 127}},
      {"cut by nothing", kGreen, image(Color{255, 255, 255, 0}, {}, Blend::DestinationOut), kGreen},
      {"cut faded", kGreen, image(kWhite, faded(0.5f), Blend::DestinationOut), Color{0, 127, 0, 127}},
      // Copy replaces, scale included.
      {"copy", kBlue, image(Color{100, 0, 0, 100}, {}, Blend::Copy), Color{100, 0, 0, 100}},
      {"copy brightened", kBlue, image(Color{100, 0, 0, 100}, {2, 1, 1, 1}, Blend::Copy), Color{200, 0, 0, 100}},
  };
  for (const auto& c : cases) {
    // A fresh target for each case, so no result depends on the order of the table.
    Image dst = Image::New(4, 4);
    dst.Fill(c.background);
    c.draw(dst);
    // Reads through Image::At because a straight Pixmap cannot hold a colour with alpha 0, which
    // one case expects. Pixel (1, 1) is covered in all the cases: the stroke of width 2 round the
    // 2x2 rectangle reaches from 0 to 4 and leaves no hole.
    ExpectNear(dst.At(1, 1), c.want, c.name);
  }
}

TEST_F(GraphicsTest, DestinationOutCutsShape) {
  // A mask: opaque 4x4 core inside a half-transparent 1-pixel ring.
  Image mask = Image::New(6, 6);
  mask.Fill(Color{255, 255, 255, 128});
  // Opaque, so it replaces the half alpha underneath and leaves it in the outer ring alone.
  mask.FillRect(1, 1, 4, 4, Color{255, 255, 255, 255});
  Image dst = Image::New(10, 10);
  dst.Fill(kGreen);
  DrawImageOptions o;
  // The 6x6 mask lands on pixels 2 to 7, with the ring on 2 and 7 and the core on 3 to 6. Pixels 1
  // and 8 are just outside and must stay green.
  o.geom.Translate(2, 2);
  o.blend = Blend::DestinationOut;
  dst.DrawImage(mask, o);
  ExpectPixels(dst.ReadPixels(), {
                                     {4, 4, kNone},
                                     {6, 6, kNone},
                                     // The ring halves the green and its alpha.
                                     {2, 2, Color{0, 127, 0, 127}},
                                     {7, 4, Color{0, 127, 0, 127}},
                                     {1, 1, kGreen},
                                     {8, 8, kGreen},
                                     {0, 5, kGreen},
                                 });
}

TEST_F(GraphicsTest, CopyBlendReplaces) {
  Image src = Image::New(2, 2);
  src.Fill(Color{100, 0, 0, 100});
  Image dst = Image::New(2, 2);
  dst.Fill(kBlue);
  DrawImageOptions o;
  o.blend = Blend::Copy;
  dst.DrawImage(src, o);
  // Source-over would have left {100, 0, 155, 255}; copying drops the blue and takes the source's
  // alpha as well.
  ExpectNear(dst.At(1, 1), Color{100, 0, 0, 100}, "copied");
}

// Two white and two black pixels on the diagonals, so neighbours differ both across and down.
Image Checker() {
  Image c = Image::New(2, 2);
  c.Fill(kBlack);
  c.FillRect(0, 0, 1, 1, kWhite);
  c.FillRect(1, 1, 1, 1, kWhite);
  return c;
}

TEST_F(GraphicsTest, NearestScalingKeepsHardEdges) {
  Image checker = Checker();
  Image dst = Image::New(8, 8);
  DrawImageOptions o;
  o.geom.Scale(4, 4);
  dst.DrawImage(checker, o);
  Pixmap p = dst.ReadPixels();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Each source pixel becomes a 4x4 block. White lies at (0, 0) and (1, 1), so a pixel is
      // white when both coordinates fall in the same half.
      bool white = (x < 4) == (y < 4);
      ASSERT_EQ(p.At(x, y), white ? kWhite : kBlack) << x << "," << y;
    }
}

TEST_F(GraphicsTest, LinearFilterBlendsAndNearestComesBack) {
  Image checker = Checker();
  DrawImageOptions o;
  o.geom.Scale(4, 4);
  o.filter = Filter::Linear;
  Image smooth = Image::New(8, 8);
  smooth.DrawImage(checker, o);
  // The same options are used again with the filter changed back, which catches a linear setting
  // that outlives its draw.
  o.filter = Filter::Nearest;
  Image hard = Image::New(8, 8);
  hard.DrawImage(checker, o);
  // The centre of column 3 maps to source x 3.5 / 4 = 0.875, between the texel centres 0.5 and
  // 1.5. Linear filtering mixes white and black there, while nearest picks the white texel.
  Color edge = smooth.At(3, 0);
  EXPECT_GT(edge.r, 0);
  EXPECT_LT(edge.r, 255);
  EXPECT_EQ(hard.At(3, 0), kWhite);
}

TEST_F(GraphicsTest, SubImagesDrawAndClip) {
  // 4x4 quadrants: red, blue / green, white.
  Image src = Image::New(4, 4);
  src.Fill(kWhite);
  src.FillRect(0, 0, 2, 2, kRed);
  src.FillRect(2, 0, 2, 2, kBlue);
  src.FillRect(0, 2, 2, 2, kGreen);
  // The last two arguments are the right and bottom edges, not a size, and are exclusive: 4 - 2 =
  // 2 pixels each way.
  Image part = src.SubImage(2, 0, 4, 2);
  EXPECT_EQ(part.Width(), 2);
  EXPECT_EQ(part.Height(), 2);
  Image dst = Image::New(4, 4);
  DrawImageOptions o;
  o.geom.Scale(2, 2);
  dst.DrawImage(part, o);
  Pixmap p = dst.ReadPixels();
  // The part borders on red, green and white, so sampling past its edge or from the whole
  // picture's origin would show another colour.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(p.At(x, y), kBlue) << x << "," << y;

  // Drawing onto a part is relative to it and clipped to it.
  Image canvas = Image::New(8, 8);
  // Covers canvas pixels 2 to 5 both ways and shares the canvas's pixels, so draws on it appear in
  // the canvas.
  Image view = canvas.SubImage(2, 2, 6, 6);
  Image big = Image::New(8, 8);
  big.Fill(kWhite);
  view.DrawImage(big, DrawImageOptions{});
  view.FillRect(0, 0, 1, 1, kRed);
  // A part of a part adds up the offsets: 1 + 2 = 3, so the fill covers canvas pixels 3 and 4 and
  // stops at the inner part's edge.
  view.SubImage(1, 1, 3, 3).Fill(kGreen);
  ExpectPixels(canvas.ReadPixels(), {
                                        {2, 2, kRed},
                                        {3, 3, kGreen},
                                        {4, 4, kGreen},
                                        {5, 5, kWhite},
                                        {1, 1, kNone},
                                        {6, 2, kNone},
                                        {2, 6, kNone},
                                    });
  EXPECT_EQ(view.ReadPixels().width, 4);
  EXPECT_EQ(view.At(0, 0), kRed);
  // Out-of-range parts are clamped; empty ones are null.
  EXPECT_EQ(canvas.SubImage(6, 6, 20, 20).Width(), 2);
  EXPECT_FALSE(canvas.SubImage(3, 3, 3, 5).Valid());
}

TEST_F(GraphicsTest, DrawingOntoItselfIsAFault) {
  Image img = Image::New(4, 4);
  // The target is a different handle and size from the source, but both stand on one texture, so
  // the check has to look at the texture.
  EXPECT_THROW(img.SubImage(0, 0, 2, 2).DrawImage(img, DrawImageOptions{}), FaultError);
}

TEST_F(GraphicsTest, RectanglesAndLinesCoverTheirPixels) {
  Image img = Image::New(12, 12);
  img.FillRect(2, 3, 4, 5, kRed);  // x 2..5, y 3..7
  ExpectPixels(img.ReadPixels(), {{2, 3, kRed}, {5, 7, kRed}, {1, 3, kNone}, {6, 3, kNone}, {2, 2, kNone},
                                  {2, 8, kNone}});

  // A 2-pixel stroke centred on the edges of (2, 2)-(8, 8): x and y 1..8.
  Image s = Image::New(12, 12);
  // Translucent on purpose: a pixel covered twice would come out near 192 instead of 128, which an
  // opaque stroke would hide.
  const Color half{0, 0, 128, 128};
  // The stroke reaches one pixel to either side of each edge, so it spans 1 to 9 outside and
  // leaves 3 to 7 open, with the far edges exclusive.
  s.StrokeRect(2, 2, 6, 6, 2, half);
  ExpectPixels(s.ReadPixels(), {
                                   {1, 1, half},  // a corner is not covered twice
                                   {2, 2, half},
                                   {8, 8, half},
                                   {1, 5, half},
                                   {5, 8, half},
                                   {3, 3, kNone},
                                   {6, 6, kNone},
                                   {0, 0, kNone},
                                   {9, 9, kNone},
                               });

  Image l = Image::New(12, 12);
  // The width is split about y = 5, giving 4 to 6. The ends are cut flat at x = 0 and x = 10, so
  // column 10 stays empty.
  l.DrawLine(0, 5, 10, 5, 2, kGreen);  // rows 4 and 5, columns 0..9
  ExpectPixels(l.ReadPixels(), {{0, 4, kGreen}, {9, 5, kGreen}, {5, 3, kNone}, {5, 6, kNone}, {10, 5, kNone}});
}

TEST_F(GraphicsTest, PNGRoundTripAndUpload) {
  Pixmap p;
  p.width = 3;
  p.height = 2;
  // Six straight RGBA pixels, row by row. The third has colour but alpha 0, which the PNG must
  // preserve even though an upload cannot.
  p.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 255};
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodePNG(p, &bytes));
  auto back = DecodePNG(bytes);
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, p.rgba);

  auto img = Image::FromPNG(bytes);
  ASSERT_TRUE(img);
  ExpectNear(img->At(0, 0), kRed, "opaque");
  // Straight in the file, premultiplied once uploaded.
  ExpectNear(img->At(1, 0), Color{0, 128, 0, 128}, "half transparent");
  // 10, 20 and 30 times 40 / 255 are 1.6, 3.1 and 4.7, which round to 2, 3 and 5.
  ExpectNear(img->At(0, 1), Color{2, 3, 5, 40}, "translucent");
  // Read back straight again for files.
  Pixmap again = img->ReadPixels();
  // Compares two pixels alone, because premultiplying at low alpha loses detail: the fourth
  // pixel's red is stored as 2 and would come back as about 13, not 10.
  EXPECT_EQ(std::vector<std::uint8_t>(again.rgba.begin(), again.rgba.begin() + 8),
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 128}));
  // Just the alpha is checked, as the blue was multiplied away on upload.
  EXPECT_EQ(img->At(2, 0).a, 0);
  ExpectNear(img->At(2, 1), Color{90, 100, 110, 255}, "last");

  EXPECT_FALSE(DecodePNG(std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_FALSE(DecodePNG(std::span(bytes).first(bytes.size() / 2)));
  // The size calls for 16 bytes and there are none, so encoding must refuse rather than read past
  // the buffer.
  EXPECT_FALSE(EncodePNG(Pixmap{2, 2, {}}, &bytes));
  EXPECT_FALSE(SavePNG(p, "/nonexistent-folder/x.png"));
}

// A picture is overwritten in place only where no one else can see it
// change, a draw waiting in a frame included; from plain or packed pixels.
TEST_F(GraphicsTest, OverwriteReplacesOnlyAPictureHeldNowhereElse) {
  // Straight pixels with red alone set; green and blue stay 0 from the vector.
  auto solid = [](int w, int h, std::uint8_t r, std::uint8_t a = 255) {
    Pixmap p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) p.rgba[i] = r, p.rgba[i + 3] = a;
    return p;
  };
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    std::vector<std::uint8_t> scratch;
    auto overwrite = [&](Image& img, Pixmap p) { return packed ? img.Overwrite(Pack(p), &scratch) : img.Overwrite(p); };
    Image pic = Image::FromPixmap(solid(4, 3, 200));
    // Taken after the picture exists, so an unchanged count means its own texture was written to.
    const TextureStats before = LiveTextures();
    ASSERT_TRUE(overwrite(pic, solid(4, 3, 100, 128)));
    EXPECT_EQ(LiveTextures().count, before.count) << "no new picture";
    // 100 * 128 / 255 is about 50.
    EXPECT_EQ(pic.At(3, 2), (Color{50, 0, 0, 128})) << "premultiplied like any upload";

    struct Refusal {
      const char* name;
      // Returns the extra handle, so that the loop can keep it alive while it tries to overwrite.
      std::function<Image(Image&)> hold;  // what else holds the picture
      int w, h;
    };
    // 3x4 has as many pixels as 4x3, so the last case fails a check that compares byte counts
    // instead of width and height.
    const std::vector<Refusal> refusals = {
        {"a copy", [](Image& i) { return i; }, 4, 3},
        {"a view", [](Image& i) { return i.SubImage(0, 0, 2, 2); }, 4, 3},
        {"nothing, but another size", [](Image&) { return Image{}; }, 3, 4},
    };
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.name);
      // Lives until the end of the round, then lets go, so each refusal is tested with a single
      // other holder at most.
      Image held = r.hold(pic);
      EXPECT_FALSE(overwrite(pic, solid(r.w, r.h, 10)));
      EXPECT_EQ(pic.At(0, 0), (Color{50, 0, 0, 128})) << "unchanged";
    }
    Image view = pic.SubImage(1, 1, 3, 3);
    EXPECT_FALSE(overwrite(view, solid(2, 2, 10))) << "a part of a picture";
    // Must be released here: a view still held would make the successful overwrite after the frame
    // fail.
    view = Image{};

    Image screen = Image::New(4, 3);
    // From here draws onto the screen are queued until EndFrame, so the picture's pixels are still
    // needed after DrawImage returns.
    detail::BeginFrame(screen);
    screen.Clear();
    screen.DrawImage(pic, {});
    EXPECT_FALSE(overwrite(pic, solid(4, 3, 255))) << "a draw still waiting holds it too";
    detail::EndFrame(true);
    // The queued draw shows the old pixels, which proves that the refused overwrite did not reach
    // them.
    EXPECT_EQ(screen.At(1, 1), (Color{50, 0, 0, 128}));
    ASSERT_TRUE(overwrite(pic, solid(4, 3, 255))) << "once the frame is drawn";
    EXPECT_EQ(pic.At(1, 1), kRed);
    if (packed) {
      // The earlier unpacking sized this buffer for 4x3, so another picture of that size must fit
      // without a new allocation.
      const std::uint8_t* storage = scratch.data();
      ASSERT_TRUE(overwrite(pic, solid(4, 3, 30)));
      EXPECT_EQ(scratch.data(), storage) << "unpacked into the same bytes again";
    }
  }

  // Decoding into a buffer reuses it and fails like a fresh decode.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodePNG(solid(4, 3, 70), &bytes));
  Pixmap into = solid(4, 3, 1);
  // Same size as the encoded picture, so decoding has no reason to move the bytes; the address
  // check catches a hidden reallocation.
  const std::uint8_t* storage = into.rgba.data();
  ASSERT_TRUE(DecodePNGInto(bytes, &into));
  EXPECT_EQ(into.rgba.data(), storage);
  EXPECT_EQ(into.rgba, solid(4, 3, 70).rgba);
  // A smaller picture after a larger one keeps nothing of the larger.
  std::vector<std::uint8_t> small;
  ASSERT_TRUE(EncodePNG(solid(2, 1, 90), &small));
  ASSERT_TRUE(DecodePNGInto(small, &into));
  EXPECT_EQ(into.width, 2);
  EXPECT_EQ(into.height, 1);
  EXPECT_EQ(into.rgba, solid(2, 1, 90).rgba);
  EXPECT_FALSE(DecodePNGInto(std::span(bytes).first(bytes.size() / 2), &into));
}

// Packed pixels give the very pixels of the picture they were packed from,
// whatever runs, repeats, steps and jumps its pixels make; a flat picture
// packs into a few bytes a row. Packed bytes that are cut short, run on or
// run past the last pixel unpack to nothing.
TEST_F(GraphicsTest, PackedPixelsUnpackToThePicturesOwn) {
  struct Case {
    const char* name;
    int w, h;
    // Called once per pixel, with the result written unchanged as straight RGBA.
    std::function<Color(int x, int y)> px;  // straight RGBA
  };
  // The run case is built around length limits. Its first row has runs of 61, 63 and 126 pixels,
  // its second 62, 64 and 124, so runs end just below, at and above the 62 that one run byte can
  // hold.
  const std::vector<Case> cases = {
      {"one pixel", 1, 1, [](int, int) { return Color{9, 8, 7, 255}; }},
      {"transparent", 70, 3, [](int, int) { return Color{}; }},
      {"flat, runs across rows", 125, 4, [](int, int) { return Color{14, 12, 20, 255}; }},
      {"runs of 61 to 64 and their ends",
       250, 2, [](int x, int y) { return x < 61 + y ? Color{1, 2, 3, 255} : x < 124 + 2 * y ? Color{} : kBlue; }},
      {"small steps", 97, 5, [](int x, int y) { return Color{std::uint8_t(x * 3 % 256), std::uint8_t(200 - x), std::uint8_t(y * 7 + x % 2), 255}; }},
      {"larger steps and wraps",
       90, 4, [](int x, int y) { return Color{std::uint8_t(x * 29 + y), std::uint8_t(x * 17), std::uint8_t(255 - x * 23), 255}; }},
      {"noise", 64, 9,
       [](int x, int y) {
         // Unsigned arithmetic wraps in a defined way, so this is the same noise on each run. The
         // products are formed before the exclusive or.
         const unsigned v = unsigned(x * 2654435761u ^ y * 40503u) * 2246822519u;
         return Color{std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
       }},
      {"a few colours again and again", 80, 6,
       [](int x, int y) {
         // Two of the colours differ by one step of alpha alone, so a packer that matched on RGB
         // would mix them up.
         const Color few[] = {kRed, kGreen, Color{40, 50, 60, 90}, Color{40, 50, 60, 91}, kWhite};
         return few[(x * 7 + y * 3) / 2 % 5];
       }},
      {"translucent edges", 40, 40,
       [](int x, int y) { return Color{200, 100, std::uint8_t(x * 6), std::uint8_t(std::min(255, (x + y) * 4))}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixmap p{c.w, c.h, std::vector<std::uint8_t>(std::size_t(c.w) * c.h * 4)};
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const Color v = c.px(x, y);
        std::uint8_t* q = &p.rgba[(std::size_t(y) * c.w + x) * 4];
        q[0] = v.r, q[1] = v.g, q[2] = v.b, q[3] = v.a;
      }
    }
    const PackedPixmap packed = Pack(p);
    EXPECT_EQ(packed.width, c.w);
    EXPECT_EQ(packed.height, c.h);
    // The expected side is the same picture uploaded unpacked, so both carry the same premultiply
    // rounding and can be compared exactly.
    EXPECT_EQ(Image::FromPacked(packed).ReadPremultiplied(), Image::FromPixmap(p).ReadPremultiplied());
    std::vector<std::uint8_t> out;
    // Tries each shorter length, the empty one included, so a cut in the middle of a pixel's bytes
    // is covered as well as one between pixels.
    for (std::size_t cut = 0; cut < packed.bytes.size(); ++cut) {
      PackedPixmap short_of = packed;
      short_of.bytes.resize(cut);
      ASSERT_FALSE(detail::Unpack(short_of, &out)) << "cut to " << cut << " bytes";
    }
    PackedPixmap longer = packed;
    // This byte is a well-formed run of one pixel, but the picture is already full, so it must be
    // refused and not ignored.
    longer.bytes.push_back(0xc0);
    EXPECT_FALSE(detail::Unpack(longer, &out)) << "a byte more";
  }
  // A run that passes the picture's last pixel: nothing, and nothing
  // written past the picture.
  struct Bytes {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool ok;
  };
  // 0xff is followed by one full RGBA pixel; a run byte then repeats it for its low six bits plus
  // one. In a picture 4 pixels wide, 0xc0 | 2 gives 1 + 3 = 4 and fits, 0xc0 | 3 gives 5, and 0xc0
  // | 61 gives 63.
  for (const Bytes& b : {Bytes{"a run to the last pixel", {0xff, 1, 2, 3, 255, 0xc0 | 2}, true},
                         Bytes{"a run one past it", {0xff, 1, 2, 3, 255, 0xc0 | 3}, false},
                         Bytes{"the longest run, past it", {0xff, 1, 2, 3, 255, 0xc0 | 61}, false}}) {
    SCOPED_TRACE(b.name);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(detail::Unpack(PackedPixmap{4, 1, b.bytes}, &out), b.ok);
  }
  // Noise that packs into tens of kilobytes comes back whole too.
  Pixmap noisy{300, 40, std::vector<std::uint8_t>(300 * 40 * 4)};
  for (std::size_t i = 0; i < noisy.rgba.size(); ++i) noisy.rgba[i] = std::uint8_t((i * 2654435761u) >> 13);
  const PackedPixmap big = Pack(noisy);
  // Makes sure the noise really stays large when packed (the raw picture is 48000 bytes);
  // otherwise the check below would not exercise long data.
  EXPECT_GT(big.bytes.size(), 40000u);
  EXPECT_EQ(Image::FromPacked(big).ReadPremultiplied(), Image::FromPixmap(noisy).ReadPremultiplied());
  Pixmap flat{960, 540, std::vector<std::uint8_t>(960 * 540 * 4, 0x30)};
  // A row of 960 equal pixels takes about 16 runs of up to 62, so 20 bytes a row leaves little
  // slack. The raw picture is over two million bytes.
  EXPECT_LT(Pack(flat).bytes.size(), 540u * 20) << "a few bytes a row";
}

// The live count follows the texture, not the handles: copies and views
// share one, and it goes when the last of them does.
TEST_F(GraphicsTest, LiveTexturesCountTexturesUntilTheLastHandleGoes) {
  // Counts are compared with this start, since other textures may be alive already.
  const TextureStats start = LiveTextures();
  {
    Image a = Image::New(30, 20);
    EXPECT_EQ(LiveTextures().count, start.count + 1);
    EXPECT_EQ(LiveTextures().bytes, start.bytes + 30 * 20 * 4);
    Image view = a.SubImage(0, 0, 10, 10);
    Image copy = a;
    // Drops the first handle while the copy and the view remain, so the count must not move.
    a = Image{};
    EXPECT_EQ(LiveTextures().count, start.count + 1);
    Image b = Image::New(5, 7);
    // Four bytes a pixel: 2400 for the first picture and 140 for this one. The view and the copy
    // add nothing.
    EXPECT_EQ(LiveTextures().bytes, start.bytes + 30 * 20 * 4 + 5 * 7 * 4);
    copy = Image{};
    EXPECT_EQ(LiveTextures().count, start.count + 2) << "the view still holds the texture";
  }
  // The view and the second picture went out of scope with the block, so both textures must be
  // gone.
  EXPECT_EQ(LiveTextures().count, start.count);
  EXPECT_EQ(LiveTextures().bytes, start.bytes);
}

}  // namespace
}  // namespace engine
