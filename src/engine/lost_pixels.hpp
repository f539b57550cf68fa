// Pixels the GPU loses, given back. Direct3D drops the pixels of every
// render-target texture (all of ours) whenever the window changes size or
// mode, and a renderer may lose its whole device; SDL says so with an
// event. Pictures made from pixels get them again from a copy kept for it,
// canvases that know how are drawn again, the others are cleared and taken
// for changed, so the next frame is drawn whole. Engine only.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace engine::detail {

struct Texture;

// Whether textures made from now on keep a copy of their pixels to be
// given back: set when the renderer is made, for one that loses them.
bool KeepsPixels();
void SetKeepPixels(bool on);

// A texture made (cleared, or to be uploaded whole next), and one
// destroyed.
void Track(Texture& t, bool cleared);
void Untrack(const Texture& t);
// The pixels of a rectangle of t were replaced by these (premultiplied
// BGRA, r.w x r.h): they go into its copy.
void KeepUpload(Texture& t, const SDL_Rect& r, const std::uint8_t* bgra);
// Something was drawn onto t: its copy is no longer its pixels and goes.
void DropCopy(Texture& t);

// How many losses there were: a frame after one is drawn whole, the
// window's own pixels being gone too.
std::uint64_t Losses();

// For an event of the renderer's that says pixels were lost: gives every
// picture back, and true. False for any other event.
bool HandleRenderReset(const SDL_Event& e);

// A renderer that loses pixels takes a change of the window (made in a
// tick's update, or told by the window's events) at its next use, mid-frame,
// and says so with an event the loop would see only after the frame was
// drawn from lost pictures. Makes it take the change now and gives the
// pictures back at once: true if pixels were lost. Called before each frame.
bool SettleLosses();

}  // namespace engine::detail
