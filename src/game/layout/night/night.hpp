// Rectangles of the night grid.
#pragma once

#include "game/constant/pixel/pixel.hpp"
#include "game/layout/box.hpp"

namespace game::layout::night {

using constant::pixel::NightPixel;

using Box = GridBox<NightPixel>;

}  // namespace game::layout::night
