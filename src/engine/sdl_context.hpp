// The one SDL window and renderer, shared by the engine's own files. Not for
// game code.
#pragma once

#include <SDL.h>

#include "engine/error.hpp"

namespace engine::detail {

// Initialises SDL video, events and game controllers, and makes the window
// (hidden until the run loop shows it) and an accelerated renderer with
// render-target textures. The software renderer is never used: it lacks the
// custom blend modes. Idempotent.
Result<void> InitVideo();

SDL_Window* Window();      // null before InitVideo
SDL_Renderer* Renderer();  // null before InitVideo
// Called after each present: waits for a software GL to finish the frame.
void EndOfPresent();
// Destroys the renderer and the window (textures still held are let go
// without them); Window() and Renderer() are null after.
void CloseVideo();
// True under a software GL (llvmpipe, softpipe): it presents by copying the
// back buffer out, so the window keeps the last frame's pixels to draw on.
bool SoftwareGL();

}  // namespace engine::detail
