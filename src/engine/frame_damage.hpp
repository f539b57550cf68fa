// Where a frame's pixels can differ from the last frame's. Engine-only.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "engine/frame_journal.hpp"

namespace engine::detail {

// Gathers boxes into a few rectangles: a box that touches one (within a
// margin) joins it; when too many remain, the pair whose union wastes
// least is joined.
class Damage {
 public:
  void Add(SDL_Rect b);
  // Joins rectangles that came to overlap, and down to kMost.
  const std::vector<SDL_Rect>& Rects();
  long long Area();

 private:
  static constexpr int kNear = 16;
  static constexpr std::size_t kMost = 4;
  void Reduce();
  std::vector<SDL_Rect> rects_;
};

// Gathers into damage where this frame's pixels may differ from the last
// frame's; false when that is too much of the screen to draw in part.
bool DamageOf(const Journal& j, Damage* damage);

}  // namespace engine::detail
