// What a draw hides and shows: the rectangles of its target it decides
// whatever was there, and those it can change at all. Engine-only.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "engine/draw_ops.hpp"

namespace engine::detail {

using Rects = std::vector<SDL_Rect>;

// The region without each rectangle of cut in turn, while the pieces stay few.
Rects Cut(Rects region, const Rects& cut);
// Adds rectangles that hide to a short list kept largest first.
void AddHidden(Rects* list, const Rects& more);
// The pixels the op decides whatever was there (within its target).
Rects Hidden(const Op& op);
// The pixels the op can change.
Rects Shown(const Op& op);
// Whether the op decides every pixel of its target whatever was there.
bool Hides(const Op& op);
// The first of the ops that show.
std::size_t FirstShown(const std::vector<Op>& ops);

}  // namespace engine::detail
