// Text sizes of the game's one bitmap font. Text is drawn at whole-number
// magnifications only, chosen by a size and the logical screen, so the pixel
// glyphs stay sharp at every resolution.
#pragma once

#include <string_view>

#include "engine/text.hpp"

namespace game::util::fontutil {

using Layout = int;

inline constexpr Layout LAYOUT_SMALL = 0;
inline constexpr Layout LAYOUT_NORMAL = 1;
inline constexpr Layout LAYOUT_LARGE = 2;
inline constexpr Layout LAYOUT_LARGER = 3;
inline constexpr Layout LAYOUT_XLARGE = 4;

// The face of the current language, made anew on each call.
engine::Face Font();

// Magnification of a size at the current resolution. Any layout outside 0 to
// 4 here and below is a fault ("invalid font layout").
int Scale(Layout l);
// Width in screen pixels of one wide glyph.
int Size(Layout l);
// Distance between lines in screen pixels.
double LineHeight(Layout l);
double MultilineHeight(Layout l, std::string_view text);
// Draw options scaled by Scale with the matching unscaled line spacing.
engine::DrawTextOptions Option(Layout l);

}  // namespace game::util::fontutil
