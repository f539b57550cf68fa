// Inside of an Image: a shared render-target texture and the rectangle of it
// that the image covers. Engine-only.
// The drawing's files: Image in image.cpp, textures and uploads in
// texture.cpp, running a draw in draw_ops.cpp, the plain values in
// geometry.cpp, and the recorded frame of the screen in frame.cpp (what a
// draw hides in frame_cover.cpp, the damage between frames in
// frame_damage.cpp).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/graphics.hpp"

namespace engine {

namespace detail {

// The side of the squares a texture's tile sums cover.
constexpr int kTile = 16;

// One GPU texture (premultiplied ARGB8888, i.e. BGRA bytes, usable as a
// render target), or the window's own surface when tex is null and window
// is set.
struct Texture : std::enable_shared_from_this<Texture> {
  SDL_Texture* tex = nullptr;
  int width = 0, height = 0;
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  bool window = false;
  std::uint64_t id = 0;  // never reused
  // Sums of the pixels of each kTile square as last uploaded whole: two
  // pictures of one size differ only in the tiles whose sums differ.
  struct Tiles {
    std::uint64_t version = 0;  // the content they describe
    int width = 0, height = 0, cols = 0, rows = 0;
    std::vector<std::uint64_t> sums;
    // A few rectangles (texture pixels) outside which every pixel is all
    // zero, and a few inside which every pixel is fully covering: drawn
    // over something, a picture changes nothing outside the first and
    // hides what is under the second.
    std::vector<SDL_Rect> shown, solid;
  };
  // What the frame recording knows of the pixels, to tell where a frame
  // differs from the last and what a draw hides (frame.cpp).
  struct FrameState {
    // Names the content: two equal versions of one texture hold the same
    // pixels. A whole fill restarts it, every other change chains onto it.
    std::uint64_t version = 0;
    // The frame recording that draws from this texture and has not run yet.
    std::uint64_t read_by = 0;
    // Every pixel is fully covering (its whole was uploaded so and nothing
    // drew onto it since): drawn over something, it hides it entirely.
    bool opaque = false;
    std::shared_ptr<const Tiles> tiles;
    // Whether the tile sums describe the pixels now.
    bool TilesCurrent() const { return tiles && tiles->version == version; }
  } frame;
  // How the pixels are given back should the GPU lose them (lost_pixels.hpp).
  struct Restore {
    // Made while the renderer was one that loses them.
    bool tracked = false;
    // A copy of the pixels, while they all came from clearing and uploads.
    std::vector<std::uint8_t> copy;
    // How to draw them again.
    std::function<void(Image&)> redraw;
  } restore;
  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture();
};

// Mixes a word into a running hash: content versions and the words of
// draws are made with it.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v);
// A word no other upload gives, naming t's content after an upload.
std::uint64_t UploadStamp(const Texture& t);

// A new transparent texture; faults when the GPU cannot make one.
std::shared_ptr<Texture> NewTexture(int width, int height);
// Without clearing, for a texture whose every pixel is uploaded at once.
std::shared_ptr<Texture> NewTexture(int width, int height, bool clear);

// Uploads straight RGBA pixels (width x height, row major) into a rectangle
// of the texture, premultiplying them on the way.
void UploadStraight(Texture& t, const SDL_Rect& r, const std::uint8_t* rgba);
// The same, converting the given bytes in place.
void UploadStraightInPlace(Texture& t, const SDL_Rect& r, std::vector<std::uint8_t>& rgba);
// Uploads pixels that are already premultiplied.
void UploadPremultiplied(Texture& t, const SDL_Rect& r, const std::uint8_t* rgba);
// Uploads packed pixels of the rectangle's size, unpacked into scratch.
void UploadPacked(Texture& t, const SDL_Rect& r, const PackedPixmap& p, std::vector<std::uint8_t>* scratch);

// Straight RGBA to premultiplied BGRA (the textures' bytes), n bytes, from
// one buffer to another or in place.
void Premultiply(const std::uint8_t* rgba, std::uint8_t* out, std::size_t n);
// Packed pixels into premultiplied BGRA; false (with bgra of no use) when
// the bytes do not make exactly the picture's pixels.
bool Unpack(const PackedPixmap& p, std::vector<std::uint8_t>* bgra);

}  // namespace detail

struct Image::Impl {
  std::shared_ptr<detail::Texture> texture;
  SDL_Rect rect{};  // the image's part of the texture
};

namespace detail {
// An image of a rectangle of a texture.
Image MakeImage(std::shared_ptr<Texture> t, SDL_Rect r);
// The texture behind an image and the image's rectangle within it (for
// presenting the screen image). Null for a null image. Its pixels are
// premultiplied and its blend mode is whatever the last draw of it set, so a
// presenter sets the mode it wants (e.g. SDL_BLENDMODE_NONE) first.
SDL_Texture* TextureOf(const Image& img, SDL_Rect* src_rect);
}  // namespace detail

}  // namespace engine
