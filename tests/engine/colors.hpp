// Colours the engine tests draw with (premultiplied, opaque unless named).
#pragma once

#include "engine/graphics.hpp"

namespace engine::test_colors {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kNone{};

}  // namespace engine::test_colors
