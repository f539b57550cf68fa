// One change to an image's pixels kept as data (an op), and running it on
// the GPU. Engine-only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "engine/graphics.hpp"
#include "engine/image_impl.hpp"

namespace engine::detail {

SDL_BlendMode ModeOf(Blend b);
// The renderer; faults when the video side is not up.
SDL_Renderer* NeedRenderer();
// A colour factor as an 8-bit vertex colour channel.
std::uint8_t Unit(float v);
SDL_Color ToSDL(Color c);
long long RectArea(const SDL_Rect& r);
// Whether the image is the whole of its texture.
bool Whole(const Image::Impl& img);
// How far the rows of t's pixels are nudged up when drawn onto.
float RowNudge(const Texture& t);
// The mode a fill is drawn with: none where it covers whatever is there.
SDL_BlendMode FillMode(SDL_BlendMode mode, SDL_Color col);
// Whether src drawn with opts replaces the pixels it reaches.
bool ImageReplaces(const Texture& src, const DrawImageOptions& opts);

// While a frame is redrawn only within a damaged rectangle of the screen,
// every draw onto the screen is clipped to it as well.
struct Within {
  const Texture* screen = nullptr;
  SDL_Rect rect{};
};
extern Within g_within;

// One change to an image's pixels, kept as data so that a frame's draws onto
// the screen can wait.
struct Op {
  enum Kind : std::uint8_t { kFill, kQuad, kImage } kind = kFill;
  Image::Impl dst;
  Color color;                 // fill, quad
  float xy[8] = {};            // quad
  SDL_BlendMode mode{};        // quad
  std::shared_ptr<Image::Impl> src;  // image
  DrawImageOptions opts;       // image
};

// The pixels of dst's texture an op may change.
SDL_Rect Bounds(const Op& op);
// Runs the op now.
void Run(const Op& op);
// Whether the op, run whole, replaces the pixels it reaches.
bool Replaces(const Op& op);

}  // namespace engine::detail
