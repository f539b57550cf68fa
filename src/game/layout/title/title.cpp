/*
 * Computes the logo box and the menu item boxes for the resolution in the settings. LaunchMenu
 * takes its rows and left edge from grid(), which starts from the right edge of Title(), and its
 * widths from the localized labels. Nothing is cached, so a changed resolution or language shows
 * in the next call.
 */
#include "game/layout/title/title.hpp"

#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/uitext.hpp"

namespace game::layout::title {

namespace {
struct Grid {
  std::int64_t left, gap, top1, top2, height;
};

// At 1280x720 the logo ends at 280, so the menu starts at 280 + 50 = 330; the rows start at 268
// and 268 + 24 + 24 = 316. A resolution that is not matched uses the 1920 constants.
Grid grid() {
  const auto& r = settings::Current().Resolution;
  auto make = [](std::int64_t logoRight, std::int64_t margin, std::int64_t top, std::int64_t height,
                 std::int64_t rowGap, std::int64_t colGap) {
    return Grid{logoRight + margin, colGap, top, top + height + rowGap, height};
  };
  if (r == "1280x720") {
    return make(Title().Right, MENU_MARGIN_LEFT_X_1280, MENU_MARGIN_TOP_Y_1280, MENU_ROW_HEIGHT_1280,
                MENU_ROW_GAP_1280, MENU_COLUMN_GAP_1280);
  }
  if (r == "2560x1440") {
    return make(Title().Right, MENU_MARGIN_LEFT_X_2560, MENU_MARGIN_TOP_Y_2560, MENU_ROW_HEIGHT_2560,
                MENU_ROW_GAP_2560, MENU_COLUMN_GAP_2560);
  }
  return make(Title().Right, MENU_MARGIN_LEFT_X_1920, MENU_MARGIN_TOP_Y_1920, MENU_ROW_HEIGHT_1920, MENU_ROW_GAP_1920,
              MENU_COLUMN_GAP_1920);
}

std::int64_t strWidth(const LaunchMenuItem& item) {
  const std::string label = util::GetLocalizedText("title", item);
  // Each unit of string width counts as half the font size: a width of 8 at size 24 gives 96.
  return std::int64_t(util::StringWidth(label)) * std::int64_t(util::fontutil::Size(util::fontutil::LAYOUT_NORMAL)) /
         2;
}
}  // namespace

double TitleScale() { return settings::Current().Resolution == "1280x720" ? 0.5 : 1; }

Box Title() {
  const auto& r = settings::Current().Resolution;
  if (r == "1280x720") return {LOGO_LEFT_X_1280, LOGO_TOP_Y_1280, 280, 346};
  if (r == "2560x1440") return {LOGO_LEFT_X_2560, LOGO_TOP_Y_2560, 560, 692};
  // Only the fallback gets here, where the scale is 1, so the box is 460 by 160. The 1280x720 box
  // above already holds the halved size, 230 by 80.
  const double s = TitleScale();
  return {LOGO_LEFT_X_1920, LOGO_TOP_Y_1920, LOGO_LEFT_X_1920 + std::int64_t(double(LOGO_ORIGINAL_WIDTH) * s),
          LOGO_TOP_Y_1920 + std::int64_t(double(LOGO_ORIGINAL_HEIGHT) * s)};
}

std::map<LaunchMenuItem, Box> LaunchMenu() {
  const Grid g = grid();
  std::map<LaunchMenuItem, Box> boxes;
  for (std::size_t row = 0; row < LaunchMenuItems.size(); ++row) {
    // There are only two tops, so a third row in LaunchMenuItems would land on the second.
    const std::int64_t top = row == 0 ? g.top1 : g.top2;
    const auto& left = LaunchMenuItems[row][0];
    const auto& right = LaunchMenuItems[row][1];
    const std::int64_t wl = strWidth(left);
    const std::int64_t wr = strWidth(right);
    boxes[left] = {g.left, top, g.left + wl, top + g.height};
    // The right item follows its own row's left label, so the second column need not line up
    // between rows.
    boxes[right] = {g.left + wl + g.gap, top, g.left + wl + g.gap + wr, top + g.height};
  }
  return boxes;
}

}  // namespace game::layout::title
