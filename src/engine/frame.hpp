// Frame recording for the run loop: the draws onto the screen image are kept
// instead of run, and a frame whose draws and sources are all as in the last
// frame costs nothing (no drawing, no presenting). Draws onto other images
// run at once; a recorded draw runs first whenever something it reads would
// change under it, so the pixels are always what immediate drawing gives.
// Engine-only.
#pragma once

#include "engine/graphics.hpp"

namespace engine::detail {

// Starts recording the draws onto screen (ends any recording still open).
void BeginFrame(const Image& screen);
// Ends the recording. Returns true, with every recorded draw run, when the
// frame differs from the last ended frame of the same screen or force is
// set; returns false when it is the same frame and nothing needs drawing (an
// off-screen image still holds that frame's pixels).
bool EndFrame(bool force);

// An image that is the window itself (width x height output pixels, from
// the top left): drawing onto it draws straight into the window's back
// buffer. It cannot be drawn onto another image.
Image WindowImage(int width, int height);

}  // namespace engine::detail
