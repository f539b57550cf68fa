// Rectangles of the night grid.
#pragma once

#include "game/constant/pixel/pixel.hpp"

namespace game::layout::night {

using constant::pixel::NightPixel;

// Right and Bottom are included in the box.
struct Box {
  NightPixel Left, Top, Right, Bottom;

  NightPixel Cx() const { return (Left.v + Right.v) / 2; }
  NightPixel Cy() const { return (Top.v + Bottom.v) / 2; }
  NightPixel Width() const { return Right - Left; }
  NightPixel Height() const { return Bottom - Top; }
  bool Contains(std::int64_t x, std::int64_t y) const {
    return Left.ToInt() <= x && x <= Right.ToInt() && Top.ToInt() <= y && y <= Bottom.ToInt();
  }
  bool operator==(const Box&) const = default;
};

}  // namespace game::layout::night
