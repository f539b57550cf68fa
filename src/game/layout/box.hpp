// A rectangle in one grid's units; Right and Bottom are included in the box.
#pragma once

#include <cstdint>

namespace game::layout {

template <class P>
struct GridBox {
  P Left, Top, Right, Bottom;

  P Cx() const { return (Left.v + Right.v) / 2; }
  P Cy() const { return (Top.v + Bottom.v) / 2; }
  P Width() const { return Right - Left; }
  P Height() const { return Bottom - Top; }
  // x, y in screen pixels; every edge converted at the time of the call.
  bool Contains(std::int64_t x, std::int64_t y) const {
    return Left.ToInt() <= x && x <= Right.ToInt() && Top.ToInt() <= y && y <= Bottom.ToInt();
  }
  bool operator==(const GridBox&) const = default;
};

}  // namespace game::layout
