// Pictures drawn once and kept, drawn again should the GPU lose them.
#pragma once

#include <functional>

#include "engine/graphics.hpp"

namespace engine {

// How to draw img's picture again should the GPU lose its pixels (some
// renderers lose every picture drawn onto when the window changes size or
// mode). Pictures made from pixels get them back by themselves, and a
// picture drawn whole before each use needs none. The draw is given the
// picture, emptied; it must not hold the picture itself.
void SetRedraw(const Image& img, std::function<void(Image&)> redraw);

}  // namespace engine
