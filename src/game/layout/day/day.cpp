/*
 * Computes the boxes of menu, settings, confirmation, header and footer elements from the
 * constants in the header, mostly in day units. The settings functions take their vertical
 * position from MenuSlots, so moving the slots moves the arrows, volume bars and option labels
 * too. SettingsOptions and GameLogo return boxes already in screen pixels, which must not be
 * converted again.
 */
#include "game/layout/day/day.hpp"

#include "engine/fault.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/textwidth.hpp"

namespace game::layout::day {

namespace {
// Six buttons 45 wide at steps of 55 end at 320 + 275 + 45 = 640, level with the right edge of the
// slots.
constexpr std::int64_t kPageButtonStep = 55;
constexpr std::int64_t kPageButtonWidth = 45;
constexpr std::int64_t kVolumeRectStep = SETTINGS_RECT_SIZE + SETTINGS_RECT_GAP;

// Rows count from 1, but the message gives the zero-based index. Callers run this before indexing
// MenuSlots with row - 1.
void CheckRow(int row) {
  if (row < 1 || row > SETTINGS_ROW_COUNT) {
    engine::Fault(fmt::format("index out of range [{}] with length {}", row - 1, SETTINGS_ROW_COUNT));
  }
}
}  // namespace

std::array<Box, SLOT_PER_PAGE> MenuSlots() {
  std::array<Box, SLOT_PER_PAGE> out;
  for (std::int64_t i = 0; i < SLOT_PER_PAGE; ++i) {
    std::int64_t top = MENU_SLOT_TOP_Y + MENU_SAVE_SLOT_HEIGHT * i;
    out[i] = {MENU_SLOT_LEFT_X, top, MENU_SLOT_RIGHT_X, top + MENU_SAVE_SLOT_HEIGHT};
  }
  return out;
}

std::array<Box, PAGINATION_PAGE_MAX> Pagination() {
  const std::int64_t top = MENU_SLOT_TOP_Y + MENU_SAVE_SLOT_HEIGHT * SLOT_PER_PAGE + PAGINATION_MARGIN_TOP_Y;
  std::array<Box, PAGINATION_PAGE_MAX> out;
  for (std::int64_t i = 0; i < PAGINATION_PAGE_MAX; ++i) {
    std::int64_t left = MENU_SLOT_LEFT_X + kPageButtonStep * i;
    out[i] = {left, top, left + kPageButtonWidth, top + PAGINATION_HEIGHT};
  }
  return out;
}

std::array<SettingsArrowIcon, SETTINGS_ROW_COUNT> SettingsArrowIcons() {
  auto slots = MenuSlots();
  std::array<SettingsArrowIcon, SETTINGS_ROW_COUNT> out;
  const std::int64_t half = SETTINGS_ICON_HEIGHT / 2;
  // Each settings row uses the menu slot of the same index, so SETTINGS_ROW_COUNT must not exceed
  // SLOT_PER_PAGE.
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::int64_t cy = slots[i].Cy().v;
    out[i].Left = {SETTINGS_ARROW_LEFT_X, cy - half, SETTINGS_ARROW_LEFT_X + SETTINGS_ICON_WIDTH, cy + half};
    out[i].Right = {SETTINGS_ARROW_RIGHT_X - SETTINGS_ICON_WIDTH, cy - half, SETTINGS_ARROW_RIGHT_X, cy + half};
  }
  return out;
}

std::array<Box, 10> SettingsVolumeRects(int row) {
  CheckRow(row);
  std::int64_t cy = MenuSlots()[std::size_t(row - 1)].Cy().v;
  std::array<Box, 10> out;
  for (std::int64_t j = 0; j < 10; ++j) {
    std::int64_t left = 473 + kVolumeRectStep * j;
    // Four above and five below the centre make the box 9 tall, matching its width; the tenth ends
    // at 473 + 108 + 9 = 590.
    out[j] = {left, cy - 4, left + SETTINGS_RECT_SIZE, cy + 5};
  }
  return out;
}

std::vector<IntBox> SettingsOptions(int row, const std::vector<std::string>& texts) {
  CheckRow(row);
  const Box slot = MenuSlots()[std::size_t(row - 1)];
  const std::int64_t glyph = util::fontutil::Size(util::fontutil::LAYOUT_SMALL);
  const std::int64_t gap = DayPixel(SETTINGS_ITEM_GAP).ToInt();
  std::vector<std::int64_t> widths;
  std::int64_t total = 0;
  for (const auto& t : texts) {
    // Each display column takes half the glyph size, so a label of 4 columns at size 20 is 40
    // wide.
    widths.push_back(glyph * util::StringWidth(t) / 2);
    total += widths.back();
  }
  if (!texts.empty()) total += gap * std::int64_t(texts.size() - 1);
  // Widths 40 and 60 with a gap of 8 total 108, so the first label starts 54 pixels left of the
  // centre.
  std::int64_t left = DayPixel(SETTINGS_VALUE_CENTER_X).ToInt() - total / 2;
  std::vector<IntBox> out;
  for (auto w : widths) {
    out.push_back({left, slot.Top.ToInt(), left + w, slot.Bottom.ToInt()});
    left += w + gap;
  }
  return out;
}

std::map<ConfirmOption, Box> ConfirmOptions() {
  const std::int64_t half_w = CONFIRM_OPTION_BG_WIDTH / 2, half_h = CONFIRM_OPTION_BG_HEIGHT / 2;
  const std::int64_t yes_cx = 480 - CONFIRM_OPTIONS_GAP / 2, no_cx = 480 + CONFIRM_OPTIONS_GAP / 2;
  return {
      {"yes", {yes_cx - half_w, CONFIRM_OPTION_ROW_Y - half_h, yes_cx + half_w, CONFIRM_OPTION_ROW_Y + half_h}},
      {"no", {no_cx - half_w, CONFIRM_OPTION_ROW_Y - half_h, no_cx + half_w, CONFIRM_OPTION_ROW_Y + half_h}},
  };
}

std::map<HeaderNav, Box> HeaderNavs() {
  // Boxes include their edges, so the left column stops at 899, one unit before the right column
  // starts at 900.
  const std::int64_t h = HEADER_ROW_HEIGHT / 2;
  return {
      {"save", {HEADER_RIGHT_FIRST_COL_X, HEADER_FIRST_ROW_CY - h, HEADER_RIGHT_SECOND_COL_X - 1, HEADER_FIRST_ROW_CY + h}},
      {"load", {HEADER_RIGHT_SECOND_COL_X, HEADER_FIRST_ROW_CY - h, 950, HEADER_FIRST_ROW_CY + h}},
      {"settings", {HEADER_RIGHT_FIRST_COL_X, HEADER_SECOND_ROW_CY - h, HEADER_RIGHT_SECOND_COL_X - 1, HEADER_SECOND_ROW_CY + h}},
      {"quit", {HEADER_RIGHT_SECOND_COL_X, HEADER_SECOND_ROW_CY - h, 950, HEADER_SECOND_ROW_CY + h}},
  };
}

std::array<Box, 2> FooterIcons() {
  // Worked upwards from the bottom right corner: the lower icon spans y 501 to 522, the upper one
  // 470 to 491.
  const std::int64_t right = 960 - FOOTER_ICON_MARGIN_RIGHT;
  const std::int64_t left = right - FOOTER_ICON_WIDTH;
  const std::int64_t bottom2 = 540 - FOOTER_ICON_MARGIN_BOTTOM;
  const std::int64_t top2 = bottom2 - FOOTER_ICON_HEIGHT;
  const std::int64_t bottom1 = top2 - FOOTER_ICON_ROW_Y_GAP;
  const std::int64_t top1 = bottom1 - FOOTER_ICON_HEIGHT;
  return {Box{left, top1, right, bottom1}, Box{left, top2, right, bottom2}};
}

DayPixel CharacterLeftX(int count, int index) {
  // The index matters only for two characters; counts other than one or two give 0.
  if (count == 1) return CHARACTER_LEFT_X_1;
  if (count == 2) return index == 0 ? CHARACTER_LEFT_X_2_1 : CHARACTER_LEFT_X_2_2;
  return 0;
}

Logo GameLogo(std::int64_t top) {
  Logo logo;
  logo.scale = settings::Current().Resolution == "1280x720" ? 0.5 : 1.0;
  // At 1280x720 the logo is 230 by 80 pixels, so half is 115; otherwise it is 460 by 160.
  const std::int64_t half = std::int64_t(double(LOGO_ORIGINAL_WIDTH) * logo.scale * 0.5);
  const std::int64_t w = DayPixel(constant::pixel::DAY_SCREEN_WIDTH).ToInt();
  logo.box = {w / 2 - half, top, half + w / 2, top + std::int64_t(double(LOGO_ORIGINAL_HEIGHT) * logo.scale)};
  return logo;
}

}  // namespace game::layout::day
