// Fixed geometry of the title screen in logical screen pixels, by resolution.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace game::layout::title {

// "start", "continue", "settings" or "exit"; empty for none.
using LaunchMenuItem = std::string;

// The grid; the gamepad cursor (x, y) names LaunchMenuItems[y][x].
inline const std::array<std::array<LaunchMenuItem, 2>, 2> LaunchMenuItems = {{{"start", "continue"},
                                                                              {"settings", "exit"}}};

// Edges included.
struct Box {
  std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Contains(std::int64_t x, std::int64_t y) const { return Left <= x && x <= Right && Top <= y && y <= Bottom; }
  bool operator==(const Box&) const = default;
};

inline constexpr std::int64_t LOGO_LEFT_X_1280 = 50;
inline constexpr std::int64_t LOGO_TOP_Y_1280 = 266;
inline constexpr std::int64_t LOGO_LEFT_X_1920 = 75;
inline constexpr std::int64_t LOGO_TOP_Y_1920 = 380;
inline constexpr std::int64_t LOGO_LEFT_X_2560 = 100;
inline constexpr std::int64_t LOGO_TOP_Y_2560 = 532;
inline constexpr std::int64_t LOGO_ORIGINAL_WIDTH = 460;
inline constexpr std::int64_t LOGO_ORIGINAL_HEIGHT = 160;

inline constexpr std::int64_t MENU_MARGIN_LEFT_X_1280 = 50;
inline constexpr std::int64_t MENU_MARGIN_TOP_Y_1280 = 268;
inline constexpr std::int64_t MENU_ROW_HEIGHT_1280 = 24;
inline constexpr std::int64_t MENU_ROW_GAP_1280 = 24;
inline constexpr std::int64_t MENU_COLUMN_GAP_1280 = 60;
inline constexpr std::int64_t MENU_MARGIN_LEFT_X_1920 = 75;
inline constexpr std::int64_t MENU_MARGIN_TOP_Y_1920 = 404;
inline constexpr std::int64_t MENU_ROW_HEIGHT_1920 = 36;
inline constexpr std::int64_t MENU_ROW_GAP_1920 = 36;
inline constexpr std::int64_t MENU_COLUMN_GAP_1920 = 75;
inline constexpr std::int64_t MENU_MARGIN_LEFT_X_2560 = 100;
inline constexpr std::int64_t MENU_MARGIN_TOP_Y_2560 = 536;
inline constexpr std::int64_t MENU_ROW_HEIGHT_2560 = 48;
inline constexpr std::int64_t MENU_ROW_GAP_2560 = 48;
inline constexpr std::int64_t MENU_COLUMN_GAP_2560 = 120;

// Day units.
inline constexpr std::int64_t VERSION_LEFT_X = 5;
inline constexpr std::int64_t VERSION_BOTTOM_Y = 535;

// 0.5 at 1280x720, otherwise 1.
double TitleScale();
// The logo box.
Box Title();
// The item boxes, sized by the labels of the current language.
std::map<LaunchMenuItem, Box> LaunchMenu();

}  // namespace game::layout::title
