/*
 * Checks the text scale, pixel size and line height of the five layouts while the settings fixture
 * switches between resolutions, and that a layout out of range is a fault.
 */
#include "game/util/fontutil/fontutil.hpp"

#include <gtest/gtest.h>

#include "engine/fault.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_fixture.hpp"

namespace {

namespace fu = game::util::fontutil;

class Fontutil : public game::testing::SettingsFixture {};

TEST_F(Fontutil, ScaleTable) {
  // Rows are layouts 0 to 4 and columns follow res. Size is 12 times the scale, so layout 1 at
  // 1920x1080 has scale 3 and size 36.
  const int want[5][3] = {{1, 2, 2}, {2, 3, 4}, {3, 4, 6}, {4, 6, 8}, {5, 7, 10}};
  const char* res[3] = {"1280x720", "1920x1080", "2560x1440"};
  for (int l = 0; l < 5; ++l) {
    for (int r = 0; r < 3; ++r) {
      Use(res[r]);
      EXPECT_EQ(fu::Scale(l), want[l][r]) << l << " " << res[r];
      EXPECT_EQ(fu::Size(l), 12 * want[l][r]);
    }
  }
  Use("800x600");  // hand-edited: the 1920x1080 column
  EXPECT_EQ(fu::Scale(fu::LAYOUT_NORMAL), 3);
}

TEST_F(Fontutil, LineHeights) {
  Use("1920x1080");
  EXPECT_DOUBLE_EQ(fu::LineHeight(fu::LAYOUT_NORMAL), 60);
  EXPECT_DOUBLE_EQ(fu::LineHeight(fu::LAYOUT_LARGE), 72);
  EXPECT_DOUBLE_EQ(fu::MultilineHeight(fu::LAYOUT_SMALL, "a\nb\nc"), 120);
  // Empty text still takes the height of one line.
  EXPECT_DOUBLE_EQ(fu::MultilineHeight(fu::LAYOUT_SMALL, ""), 40);
  Use("1280x720");
  EXPECT_EQ(fu::Size(fu::LAYOUT_SMALL), 12);
  auto o = fu::Option(fu::LAYOUT_LARGER);
  EXPECT_DOUBLE_EQ(o.geom.a, 4);
  EXPECT_DOUBLE_EQ(o.geom.d, 4);
  EXPECT_DOUBLE_EQ(o.line_spacing, 18);
  EXPECT_DOUBLE_EQ(fu::Option(fu::LAYOUT_SMALL).line_spacing, 20);
}

TEST_F(Fontutil, InvalidLayoutIsAFault) {
  // These are the values just outside the valid range of 0 to 4.
  for (int l : {-1, 5}) {
    EXPECT_THROW(fu::Scale(l), engine::FaultError);
    EXPECT_THROW(fu::Size(l), engine::FaultError);
    EXPECT_THROW(fu::LineHeight(l), engine::FaultError);
    EXPECT_THROW(fu::Option(l), engine::FaultError);
  }
}

}  // namespace
