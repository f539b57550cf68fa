#include "engine/graphics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/run.hpp"

namespace engine {
namespace {

class GraphicsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitHeadless()); }
};

// Colours read back pass through premultiplication; allow a step of rounding.
void ExpectNear(Color got, Color want, int tol = 2) {
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
  EXPECT_NEAR(got.a, want.a, tol);
}

TEST_F(GraphicsTest, NewImageIsTransparentAndFillCovers) {
  Image img = Image::New(8, 4);
  EXPECT_EQ(img.Width(), 8);
  EXPECT_EQ(img.Height(), 4);
  EXPECT_EQ(img.At(3, 2), Color{});
  img.Fill(Color{10, 20, 30, 255});
  Pixmap p = img.ReadPixels();
  ASSERT_EQ(p.width, 8);
  ASSERT_EQ(p.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, y), (Color{10, 20, 30, 255}));
  img.Clear();
  EXPECT_EQ(img.At(7, 3), Color{});
}

TEST_F(GraphicsTest, DrawImageTranslates) {
  Image src = Image::New(2, 2);
  src.Fill(Color{255, 0, 0, 255});
  Image dst = Image::New(8, 8);
  DrawImageOptions o;
  o.geom.Translate(3, 4);
  dst.DrawImage(src, o);
  EXPECT_EQ(dst.At(3, 4), (Color{255, 0, 0, 255}));
  EXPECT_EQ(dst.At(4, 5), (Color{255, 0, 0, 255}));
  EXPECT_EQ(dst.At(2, 4), Color{});
  EXPECT_EQ(dst.At(5, 4), Color{});
  EXPECT_EQ(dst.At(3, 6), Color{});
}

}  // namespace
}  // namespace engine
