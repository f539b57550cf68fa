// Images and drawing. Every Image lives on the GPU (a render-target texture);
// colours are kept premultiplied inside, so source-over and destination-out
// compose correctly. Images are cheap shared handles: copying one shares the
// texture. Images may only be made after the video side is up (RunGame, or
// InitHeadless in tests) and only on the loop thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/error.hpp"

namespace engine {

namespace detail {
struct ImageAccess;
}

// An 8-bit RGBA colour with the colour channels premultiplied by alpha:
// (0, 0, 0, 150) dims, (255, 255, 255, 255) covers with white, and a colour
// whose channels exceed its alpha, such as (100, 100, 100, 0), adds light.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color&) const = default;
};

// A 2D affine transform, applied to image coordinates:
//   x' = a*x + c*y + tx,  y' = b*x + d*y + ty
// Scale/Rotate/Translate append an operation after the current ones.
struct GeoM {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  void Scale(double sx, double sy);
  void Translate(double x, double y);
  void Rotate(double radians);
  void Concat(const GeoM& after);  // this, then after
  void Reset() { *this = GeoM{}; }
  void Apply(double x, double y, double* ox, double* oy) const;
};

// Multiplies each channel of the premultiplied source colour. (1, 1, 1, 0)
// adds the source's colour without covering; factors above 1 brighten (the
// result saturates at full intensity); alpha is capped at 1.
struct ColorScale {
  float r = 1, g = 1, b = 1, a = 1;
  void Scale(float sr, float sg, float sb, float sa) { r *= sr; g *= sg; b *= sb; a *= sa; }
  // Fades: scales every channel, as premultiplied colours fade.
  void ScaleAlpha(float sa) { Scale(sa, sa, sa, sa); }
  // Scales by a premultiplied colour, each channel by its value over 255.
  void ScaleWithColor(Color c);
};

enum class Blend {
  SourceOver,      // ONE, ONE_MINUS_SRC_ALPHA
  DestinationOut,  // ZERO, ONE_MINUS_SRC_ALPHA: cut the source's shape out
  Copy,            // replace
};

enum class Filter { Nearest, Linear };

struct DrawImageOptions {
  GeoM geom;
  ColorScale color;
  Blend blend = Blend::SourceOver;
  Filter filter = Filter::Nearest;
};

// Decoded pixels in memory (straight RGBA as in a PNG file, row major), e.g.
// for window icons and screenshots.
struct Pixmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // The pixel as a (premultiplied) Color.
  Color At(int x, int y) const;
};
Result<Pixmap> DecodePNG(std::span<const std::uint8_t> png);
// The same into p, reusing its bytes: a picture of p's size again decodes
// with no allocation (p is left as it was on failure only in its size).
Result<void> DecodePNGInto(std::span<const std::uint8_t> png, Pixmap* p);
Result<void> EncodePNG(const Pixmap& p, std::vector<std::uint8_t>* out);

// A picture's pixels packed for keeping in memory: flat parts and repeats
// take a byte or so, and unpacking is several times faster than decoding
// a PNG. For frames shown again and again that would each take a
// texture's memory as pictures.
struct PackedPixmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
};
PackedPixmap Pack(const Pixmap& p);
Result<void> SavePNG(const Pixmap& p, const std::string& path);

// Textures alive now and the bytes their pixels take (four a pixel): what
// the pictures held cost, in host memory on a software GL.
struct TextureStats {
  long count = 0;
  long long bytes = 0;
};
TextureStats LiveTextures();

class Image {
 public:
  Image() = default;  // null image: Valid() is false; drawing it does nothing
  static Image New(int width, int height);  // transparent
  static Image FromPixmap(const Pixmap& p);
  // The same, turning p's own bytes into the texture's (no second copy).
  static Image FromPixmap(Pixmap&& p);
  static Result<Image> FromPNG(std::span<const std::uint8_t> png);

  bool Valid() const { return impl_ != nullptr; }
  // Replaces the pixels with p's when this image is the whole of a picture
  // of p's size that no other handle shares (so no one else sees them
  // change); p's bytes are used up as scratch. False, changing nothing,
  // otherwise. For pictures that follow one another, such as the frames of
  // a long animation: no new picture is made for each.
  bool Overwrite(Pixmap& p);
  static Image FromPacked(const PackedPixmap& p);
  // The same from packed pixels, unpacked into scratch (kept by the
  // caller, so the next picture of the size takes no memory anew).
  bool Overwrite(const PackedPixmap& p, std::vector<std::uint8_t>* scratch);
  int Width() const;
  int Height() const;

  // A view of a rectangle of this image sharing its texture; drawing the
  // view draws only that rectangle, drawing onto it clips to it.
  Image SubImage(int x0, int y0, int x1, int y1) const;

  void Clear();
  void Fill(Color c);
  void DrawImage(const Image& src, const DrawImageOptions& opts);
  // Filled and stroked shapes, no anti-aliasing, source-over.
  void FillRect(float x, float y, float w, float h, Color c);
  void StrokeRect(float x, float y, float w, float h, float stroke_width, Color c);
  void DrawLine(float x0, float y0, float x1, float y1, float width, Color c);
  // A developer overlay line in a small built-in font at (x, y).
  void DebugPrint(const std::string& text, int x, int y);

  // Reads the pixels back as straight RGBA (where alpha is 0 the colour is
  // lost: a pixel that only adds light reads as transparent black); slow,
  // for tests and screenshots.
  Pixmap ReadPixels() const;
  // Reads the premultiplied pixels back, row major, four bytes a pixel.
  std::vector<std::uint8_t> ReadPremultiplied() const;
  // One pixel as stored (premultiplied).
  Color At(int x, int y) const;

  struct Impl;
  const std::shared_ptr<Impl>& impl() const { return impl_; }

 private:
  friend struct detail::ImageAccess;
  bool Overwritable(int w, int h) const;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
