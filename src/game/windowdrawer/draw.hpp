// Drawing steps shared by the window drawers.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/util/fontutil/fontutil.hpp"

namespace game::windowdrawer {

inline constexpr engine::Color kWhite{255, 255, 255, 255};
inline constexpr engine::Color kDim{0, 0, 0, 150};

// Dims the whole logical screen behind a window.
void DimScreen(engine::Image& screen);

// Text at a point given in day units, aligned on it as asked.
void DrawDayText(engine::Image& screen, std::string_view text, const engine::Face& face, util::fontutil::Layout layout,
                 std::int64_t x, std::int64_t y, engine::Align horizontal, engine::Align vertical, engine::Color color);

inline void DrawCentredText(engine::Image& screen, std::string_view text, const engine::Face& face,
                            util::fontutil::Layout layout, std::int64_t cx, std::int64_t cy, engine::Color color) {
  DrawDayText(screen, text, face, layout, cx, cy, engine::Align::Center, engine::Align::Center, color);
}

// The stroke width of outlines: one day unit in whole screen pixels.
float StrokeWidth();

}  // namespace game::windowdrawer
