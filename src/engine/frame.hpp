// Frame recording for the run loop: the draws onto the screen image are kept
// instead of run, and a frame whose draws and sources are all as in the last
// frame costs nothing (no drawing, no presenting). Draws onto other images
// run at once; a recorded draw runs first whenever something it reads would
// change under it, so the pixels are always what immediate drawing gives.
// A frame that differs from the last in a small part is drawn only where
// its pixels can differ, on a screen that keeps the last frame's pixels.
// Engine-only.
#pragma once

#include <vector>

#include "engine/graphics.hpp"

namespace engine::detail {

// Starts recording the draws onto screen (ends any recording still open).
void BeginFrame(const Image& screen);
// Ends the recording. Returns true, with every recorded draw run, when the
// frame differs from the last ended frame of the same screen or force is
// set; returns false when it is the same frame and nothing needs drawing (an
// off-screen image still holds that frame's pixels).
bool EndFrame(bool force);

// The screen pixels the last EndFrame drew (a frame that differs from the
// last one in a small part is drawn only there): 0 for a frame not drawn.
long long LastFrameDrawnArea();
// The pixels the last EndFrame's draws ran over, those that blended and
// those that replaced what was there (parts of draws that change nothing
// or are hidden by later draws are not run).
struct FrameWork {
  long long blended = 0, replaced = 0;
};
FrameWork LastFrameWork();
// The screen rectangles the last EndFrame drew in when it drew only a part;
// empty when it drew the whole screen or nothing.
struct Part {
  int x = 0, y = 0, w = 0, h = 0;
};
const std::vector<Part>& LastFrameParts();
// Whether the window keeps a presented frame's pixels to draw the next
// one on (a software GL presents by copying them out).
bool WindowKeepsFrames();

// An image that is the window itself (width x height output pixels, from
// the top left): drawing onto it draws straight into the window's back
// buffer. It cannot be drawn onto another image.
Image WindowImage(int width, int height);

}  // namespace engine::detail
