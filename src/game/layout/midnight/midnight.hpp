// Rectangles of the phone, in phone units (the 640-unit grid), and the fixed
// boxes that take the phone's clicks.
#pragma once

#include <array>
#include <cstdint>

#include "game/constant/pixel/pixel.hpp"

namespace game::layout::midnight {

struct Box {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  // (x, y) in screen pixels; each edge is converted half away from zero and
  // all four edges belong to the box.
  bool Contains(std::int64_t x, std::int64_t y) const;
  int Cx() const { return (Left + Right) / 2; }
  int Cy() const { return (Top + Bottom) / 2; }
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const Box&) const = default;
};

inline constexpr int NAV_SETTINGS = 0;
inline constexpr int NAV_QUIT = 1;
// Settings, then quit; the shared edge at x 610 goes to quit (tested last).
inline constexpr std::array<Box, 2> Navs = {Box{586, 6, 610, 22}, Box{610, 6, 634, 22}};

// The home grid's icon boxes, row i column j.
constexpr Box MenuGrid(int i, int j) { return Box{249 + 47 * j, 68 + 48 * i, 295 + 47 * j, 115 + 48 * i}; }

inline constexpr std::array<Box, 3> FooterButtons = {Box{248, 220, 295, 231}, Box{297, 220, 343, 231},
                                                     Box{346, 220, 393, 231}};

// The display's click area: x in [245, 387), y in [65, 219).
bool DisplayContains(std::int64_t x, std::int64_t y);

}  // namespace game::layout::midnight
