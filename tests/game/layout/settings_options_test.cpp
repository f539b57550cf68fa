#include <gtest/gtest.h>

#include "engine/fault.hpp"
#include "game/layout/day/day.hpp"
#include "game/settings/settings.hpp"

namespace {

namespace day = game::layout::day;

class SettingsOptions : public ::testing::Test {
 protected:
  void TearDown() override { game::settings::Current().Resolution = saved_; }
  std::string saved_ = game::settings::Current().Resolution;
};

TEST_F(SettingsOptions, LabelsSideBySideCentredOnTheValueColumn) {
  struct Case {
    const char* res;
    int row;
    std::vector<std::string> texts;
    std::vector<day::IntBox> boxes;
  } cases[] = {
      // One label of 10 columns at scale 2: 24 pixels per two columns.
      {"1920x1080", 1, {"0123456789"}, {{1002, 160, 1122, 266}}},
      // Two labels with the 8-unit gap (16 pixels) between them.
      {"1920x1080", 5, {"abcd", "ef"}, {{1018, 584, 1066, 690}, {1082, 584, 1106, 690}}},
      // Wide characters count two columns; scale 1 at 1280x720 (gap 11).
      {"1280x720", 2, {"全画面", "ab"}, {{679, 177, 715, 248}, {726, 177, 738, 248}}},
      {"1920x1080", 3, {}, {}},
  };
  for (const auto& c : cases) {
    game::settings::Current().Resolution = c.res;
    EXPECT_EQ(day::SettingsOptions(c.row, c.texts), c.boxes) << c.res << " row " << c.row;
  }
}

TEST_F(SettingsOptions, RowOutsideThePageFaults) {
  EXPECT_THROW(day::SettingsOptions(0, {"a"}), engine::FaultError);
  EXPECT_THROW(day::SettingsOptions(6, {"a"}), engine::FaultError);
}

}  // namespace
