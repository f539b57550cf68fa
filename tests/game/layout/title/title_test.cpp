/*
 * Compares the title screen's logo and menu boxes with fixed pixel values at several resolutions.
 * The menu depends on the settings and on the loaded label texts, so both are set before any box
 * is asked for.
 */
#include "game/layout/title/title.hpp"

#include <gtest/gtest.h>

#include "game/settings/settings.hpp"
#include "game/util/uitext.hpp"

namespace {

using game::layout::title::Box;

TEST(TitleLayout, BoxesFollowTheResolutionAndTheLabels) {
  struct Case {
    std::string resolution;
    Box logo, start, cont, settings, exit;
  };
  // English labels: "Start" 5 columns, "Continue" and "Settings" 8, "Quit" 4.
  const std::vector<Case> cases = {
      {"1280x720", {50, 266, 280, 346}, {330, 268, 390, 292}, {450, 268, 546, 292}, {330, 316, 426, 340},
       {486, 316, 534, 340}},
      {"1920x1080", {75, 380, 535, 540}, {610, 404, 700, 440}, {775, 404, 919, 440}, {610, 476, 754, 512},
       {829, 476, 901, 512}},
      {"2560x1440", {100, 532, 560, 692}, {660, 536, 780, 584}, {900, 536, 1092, 584}, {660, 632, 852, 680},
       {972, 632, 1068, 680}},
      {"800x600", {75, 380, 535, 540}, {610, 404, 700, 440}, {775, 404, 919, 440}, {610, 476, 754, 512},
       {829, 476, 901, 512}},
  };
  // The settings are shared with other tests, so a copy is put back at the end.
  const auto saved = game::settings::Current();
  game::settings::Current().Lang = "en";
  ASSERT_TRUE(game::util::LoadUIText("en"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    // An unlisted size such as 800x600 gives the boxes of 1920x1080.
    game::settings::Current().Resolution = c.resolution;
    EXPECT_EQ(game::layout::title::Title(), c.logo);
    const auto items = game::layout::title::LaunchMenu();
    EXPECT_EQ(items.at("start"), c.start);
    // A longer label pushes its neighbour to the right. At 1920x1080 a column is 18 pixels:
    // "Start" runs from 610 to 610 + 5 * 18 = 700, and this box begins 75 further on.
    EXPECT_EQ(items.at("continue"), c.cont);
    EXPECT_EQ(items.at("settings"), c.settings);
    EXPECT_EQ(items.at("exit"), c.exit);
  }
  game::settings::Current() = saved;
}

TEST(TitleLayout, BoxesIncludeTheirEdges) {
  const Box b{10, 20, 30, 40};
  EXPECT_TRUE(b.Contains(10, 20));
  EXPECT_TRUE(b.Contains(30, 40));
  EXPECT_FALSE(b.Contains(31, 40));
  EXPECT_FALSE(b.Contains(30, 19));
}

}  // namespace
