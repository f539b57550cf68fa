#include "engine/text.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace engine
