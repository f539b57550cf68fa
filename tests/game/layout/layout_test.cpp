/*
 * Pins how layout units become screen pixels at each resolution, and where shared boxes sit. Tests
 * switch the global resolution through the fixture and then convert or hit-test, since the scale
 * is looked up at conversion and not stored in the box. Comparisons of whole day boxes are in
 * unscaled units and need no resolution set.
 */
#include <gtest/gtest.h>

#include "engine/fault.hpp"
#include "game/layout/day/day.hpp"
#include "game/layout/night/night.hpp"
#include "game/settings/settings.hpp"

namespace {

namespace day = game::layout::day;
using game::constant::pixel::CellphonePixel;
using game::constant::pixel::DayPixel;
using game::constant::pixel::DayPixelf;
using game::constant::pixel::NightPixel;

class WithResolution : public ::testing::Test {
 protected:
  void Use(const char* r) { game::settings::Current().Resolution = r; }
  void TearDown() override { game::settings::Current().Resolution = saved_; }
  // Read when the fixture is built, before a test body can call Use, so TearDown restores the
  // value that was there before the test.
  std::string saved_ = game::settings::Current().Resolution;
};

using Pixels = WithResolution;
using Boxes = WithResolution;

TEST_F(Pixels, ScalesPerResolution) {
  struct Case {
    const char* res;
    std::int64_t night, phone, day3;
  } cases[] = {
      {"1280x720", 4, 2, 4},
      {"1920x1080", 6, 3, 6},
      {"2560x1440", 8, 4, 8},
      {"1920X1080", 6, 3, 6},  // unknown text counts as 1920x1080
  };
  for (const auto& c : cases) {
    Use(c.res);
    EXPECT_EQ(NightPixel(1).ToInt(), c.night) << c.res;
    EXPECT_EQ(CellphonePixel(1).ToInt(), c.phone) << c.res;
    // The day scale is 4/3, 2 or 8/3, so 3 units come out whole at each size and rounding plays no
    // part here.
    EXPECT_EQ(DayPixel(3).ToInt(), c.day3) << c.res;
  }
  Use("bogus");
  EXPECT_EQ(DayPixel(10).ToInt(), 20);
}

TEST_F(Pixels, RoundsHalfAwayFromZero) {
  Use("1280x720");
  EXPECT_DOUBLE_EQ(DayPixelf(0.75).ToFloat64(), 1.0);
  EXPECT_EQ(DayPixelf(0.75).ToInt(), 1);
  EXPECT_EQ(DayPixel(1).ToInt(), 1);
  // 2 units are 2.67 pixels and round up to 3, while 1 unit is 1.33 and rounds down to 1.
  EXPECT_EQ(DayPixel(2).ToInt(), 3);
  Use("1920x1080");
  EXPECT_DOUBLE_EQ(DayPixelf(1.25).ToFloat64(), 2.5);
  EXPECT_EQ(DayPixelf(1.25).ToInt(), 3);
  EXPECT_EQ(DayPixelf(-1.25).ToInt(), -3);
  EXPECT_EQ(game::constant::pixel::DayOption().geom.a, 2.0);
  Use("1280x720");
  EXPECT_DOUBLE_EQ(game::constant::pixel::DayOption().geom.d, 4.0 / 3.0);
}

TEST_F(Boxes, ContainsIncludesEdges) {
  day::Box b{921, 470, 942, 491};
  // At scale 2 the box spans 1842 to 1884 across and 940 to 982 down, so both corners count as
  // inside and x 1885 is one pixel out.
  Use("1920x1080");
  EXPECT_TRUE(b.Contains(1842, 940));
  EXPECT_TRUE(b.Contains(1884, 982));
  EXPECT_FALSE(b.Contains(1885, 982));
  Use("1280x720");
  EXPECT_EQ(b.Left.ToInt(), 1228);
  // 470 * 4/3 is 626.67, so each edge is rounded on its own after scaling.
  EXPECT_EQ(b.Top.ToInt(), 627);
  EXPECT_EQ(b.Right.ToInt(), 1256);
  EXPECT_EQ(b.Bottom.ToInt(), 655);
  // The midpoint of 1 and 2 drops its half and stays in layout units.
  EXPECT_EQ((day::Box{1, 0, 2, 0}.Cx().v), 1);
  game::layout::night::Box n{10, 10, 20, 20};
  Use("1920x1080");
  EXPECT_TRUE(n.Contains(120, 60));
  EXPECT_FALSE(n.Contains(121, 59));
}

TEST_F(Boxes, SharedPositions) {
  auto slots = day::MenuSlots();
  EXPECT_EQ(slots[4], (day::Box{320, 292, 640, 345}));
  auto pages = day::Pagination();
  EXPECT_EQ(pages[0], (day::Box{320, 365, 365, 397}));
  // Page boxes are 45 wide and start 55 apart: 320 + 5 * 55 = 595.
  EXPECT_EQ(pages[5], (day::Box{595, 365, 640, 397}));
  auto arrows = day::SettingsArrowIcons();
  EXPECT_EQ(arrows[1].Left, (day::Box{438, 152, 452, 166}));
  EXPECT_EQ(arrows[1].Right, (day::Box{611, 152, 625, 166}));
  auto vol = day::SettingsVolumeRects(3);
  EXPECT_EQ(vol[9], (day::Box{581, 208, 590, 217}));
  EXPECT_THROW(day::SettingsVolumeRects(6), engine::FaultError);
  auto confirm = day::ConfirmOptions();
  EXPECT_EQ(confirm.at("yes"), (day::Box{225, 245, 375, 295}));
  EXPECT_EQ(confirm.at("no"), (day::Box{585, 245, 735, 295}));
  auto nav = day::HeaderNavs();
  EXPECT_EQ(nav.at("save"), (day::Box{840, 8, 899, 28}));
  EXPECT_EQ(nav.at("quit"), (day::Box{900, 32, 950, 52}));
  auto footer = day::FooterIcons();
  EXPECT_EQ(footer[0], (day::Box{921, 470, 942, 491}));
  EXPECT_EQ(footer[1], (day::Box{921, 501, 942, 522}));
  EXPECT_EQ(day::CharacterLeftX(1, 0).v, 280);
  EXPECT_EQ(day::CharacterLeftX(2, 1).v, 440);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(day::CharacterLeftX(3, i).v, 0);
}

TEST_F(Boxes, GameLogo) {
  Use("1280x720");
  auto small = day::GameLogo(0);
  EXPECT_EQ(small.scale, 0.5);
  // At half scale the logo is 230 by 80 pixels, centred on a 1280 screen: 525 + 755 = 1280.
  EXPECT_EQ(small.box, (day::IntBox{525, 0, 755, 80}));
  Use("2560x1440");
  auto big = day::GameLogo(0);
  EXPECT_EQ(big.scale, 1.0);
  EXPECT_EQ(big.box, (day::IntBox{1050, 0, 1510, 160}));
}

}  // namespace
