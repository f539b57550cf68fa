/*
 * Hit tests for the phone, which convert the edges to screen pixels on each call.
 */
#include "game/layout/midnight/midnight.hpp"

namespace game::layout::midnight {

using constant::pixel::CellphonePixel;

bool Box::Contains(std::int64_t x, std::int64_t y) const {
  return CellphonePixel(Left).ToInt() <= x && x <= CellphonePixel(Right).ToInt() && CellphonePixel(Top).ToInt() <= y &&
         y <= CellphonePixel(Bottom).ToInt();
}

// Right and bottom are excluded here, unlike in Box::Contains, so the pixel at unit 387 is
// outside.
bool DisplayContains(std::int64_t x, std::int64_t y) {
  return CellphonePixel(245).ToInt() <= x && x < CellphonePixel(387).ToInt() && CellphonePixel(65).ToInt() <= y &&
         y < CellphonePixel(219).ToInt();
}

}  // namespace game::layout::midnight
