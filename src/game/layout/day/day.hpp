// Rectangles of the day grid and the positions several screens share (menu,
// confirmation window, day header and footer, story footer, game logo).
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/constant/pixel/pixel.hpp"
#include "game/layout/box.hpp"

namespace game::layout::day {

using constant::pixel::DayPixel;

using Box = GridBox<DayPixel>;

// A rectangle already in screen pixels.
struct IntBox {
  std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int64_t Cy() const { return (Top + Bottom) / 2; }
  std::int64_t Height() const { return Bottom - Top; }
  bool operator==(const IntBox&) const = default;
};

struct SettingsArrowIcon {
  Box Left, Right;
};

using ConfirmOption = std::string;  // "yes", "no"
using HeaderNav = std::string;      // "save", "load", "settings", "quit"

inline constexpr std::int64_t GAMEPAD_CURSOR_INITIAL_X = 480;
inline constexpr std::int64_t GAMEPAD_CURSOR_INITIAL_Y = 180;
inline constexpr std::int64_t GAMEPAD_CURSOR_SPEED = 10;

inline constexpr std::int64_t MENU_SLOT_LEFT_X = 320;
inline constexpr std::int64_t MENU_SLOT_RIGHT_X = 640;
inline constexpr std::int64_t MENU_SLOT_TOP_Y = 80;
inline constexpr std::int64_t MENU_SAVE_SLOT_HEIGHT = 53;
inline constexpr std::int64_t SLOT_PER_PAGE = 5;
inline constexpr std::int64_t PAGINATION_PAGE_MAX = 6;
inline constexpr std::int64_t PAGINATION_MARGIN_TOP_Y = 20;
inline constexpr std::int64_t PAGINATION_HEIGHT = 32;
inline constexpr std::int64_t PAGINATION_GRID_X = 10;
inline constexpr std::int64_t SETTINGS_ROW_COUNT = 5;
inline constexpr std::int64_t SETTINGS_ARROW_LEFT_X = 438;
inline constexpr std::int64_t SETTINGS_ARROW_RIGHT_X = 625;
inline constexpr std::int64_t SETTINGS_ICON_WIDTH = 14;
inline constexpr std::int64_t SETTINGS_ICON_HEIGHT = 14;
inline constexpr std::int64_t SETTINGS_RECT_SIZE = 9;
inline constexpr std::int64_t SETTINGS_RECT_GAP = 3;
inline constexpr std::int64_t SETTINGS_VALUE_CENTER_X = 531;
inline constexpr std::int64_t SETTINGS_ITEM_GAP = 8;
inline constexpr std::int64_t CONFIRM_OPTION_ROW_Y = 270;
inline constexpr std::int64_t CONFIRM_OPTIONS_GAP = 360;
inline constexpr std::int64_t CONFIRM_OPTION_BG_WIDTH = 150;
inline constexpr std::int64_t CONFIRM_OPTION_BG_HEIGHT = 50;
inline constexpr std::int64_t HEADER_RIGHT_FIRST_COL_X = 840;
inline constexpr std::int64_t HEADER_RIGHT_SECOND_COL_X = 900;
inline constexpr std::int64_t HEADER_FIRST_ROW_CY = 18;
inline constexpr std::int64_t HEADER_SECOND_ROW_CY = 42;
inline constexpr std::int64_t HEADER_ROW_HEIGHT = 20;
inline constexpr std::int64_t FOOTER_ICON_WIDTH = 21;
inline constexpr std::int64_t FOOTER_ICON_HEIGHT = 21;
inline constexpr std::int64_t FOOTER_ICON_MARGIN_RIGHT = 18;
inline constexpr std::int64_t FOOTER_ICON_MARGIN_BOTTOM = 18;
inline constexpr std::int64_t FOOTER_ICON_ROW_Y_GAP = 10;
inline constexpr std::int64_t CHARACTER_LEFT_X_1 = 280;
inline constexpr std::int64_t CHARACTER_LEFT_X_2_1 = 120;
inline constexpr std::int64_t CHARACTER_LEFT_X_2_2 = 440;
inline constexpr std::int64_t LOGO_ORIGINAL_WIDTH = 460;
inline constexpr std::int64_t LOGO_ORIGINAL_HEIGHT = 160;

// The five rows of a system-menu page.
std::array<Box, SLOT_PER_PAGE> MenuSlots();
// The six page buttons of the save and load pages.
std::array<Box, PAGINATION_PAGE_MAX> Pagination();
std::array<SettingsArrowIcon, SETTINGS_ROW_COUNT> SettingsArrowIcons();
// The ten boxes of the volume bar in a settings row (1 to 5).
std::array<Box, 10> SettingsVolumeRects(int row);
// The screen-pixel boxes of the option labels of a settings row (1 to 5),
// laid side by side in the given order and centred on the row's value column.
std::vector<IntBox> SettingsOptions(int row, const std::vector<std::string>& texts);
std::map<ConfirmOption, Box> ConfirmOptions();
std::map<HeaderNav, Box> HeaderNavs();
// Skip, then backlog.
std::array<Box, 2> FooterIcons();
DayPixel CharacterLeftX(int count, int index);

struct Logo {
  double scale = 1;
  IntBox box;
};
// The game logo centred on the screen with its top at `top` (screen pixels).
Logo GameLogo(std::int64_t top);

}  // namespace game::layout::day
