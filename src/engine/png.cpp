/*
 * Converts between PNG bytes in memory and tightly packed RGBA pixmaps through libpng's simplified
 * API. Decoding reads the header, checks the size and only then allocates and reads pixels; saving
 * encodes in memory first, then writes the file.
 */
#include <png.h>

#include <fstream>

#include "engine/graphics.hpp"

namespace engine {
namespace {
// Refuses absurd sizes from bad files before allocating for them.
constexpr png_uint_32 kMaxSide = 16384;
}  // namespace

// Reuses the storage p already has. A failure in the header or size leaves p untouched; a failure
// while reading pixels leaves it with the new size and unreliable content.
Result<void> DecodePNGInto(std::span<const std::uint8_t> png, Pixmap* p) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) {
    return Fail(Errorf("png: {}", img.message));
  }
  if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide) {
    png_image_free(&img);
    return Fail(Errorf("png: invalid size {}x{}", img.width, img.height));
  }
  // Whatever the file's own colour type, libpng converts to four bytes a pixel, so the largest
  // accepted picture takes 16384 * 16384 * 4 bytes, 1 GiB.
  img.format = PNG_FORMAT_RGBA;
  p->width = int(img.width);
  p->height = int(img.height);
  p->rgba.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, p->rgba.data(), 0, nullptr)) {
    std::string msg = img.message;
    png_image_free(&img);
    return Fail(Errorf("png: {}", msg));
  }
  return {};
}

Result<Pixmap> DecodePNG(std::span<const std::uint8_t> png) {
  Pixmap p;
  if (auto r = DecodePNGInto(png, &p); !r) return Fail(r.error());
  return p;
}

Result<void> EncodePNG(const Pixmap& p, std::vector<std::uint8_t>* out) {
  if (p.width <= 0 || p.height <= 0 || p.rgba.size() != std::size_t(p.width) * p.height * 4) {
    return Fail(Errorf("png: invalid pixmap {}x{} with {} bytes", p.width, p.height, p.rgba.size()));
  }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(p.width);
  img.height = png_uint_32(p.height);
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size; the next one writes the bytes and sets size
  // to what it used.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, p.rgba.data(), 0, nullptr)) {
    return Fail(Errorf("png: {}", img.message));
  }
  out->resize(size);
  if (!png_image_write_to_memory(&img, out->data(), &size, 0, p.rgba.data(), 0, nullptr)) {
    return Fail(Errorf("png: {}", img.message));
  }
  out->resize(size);
  return {};
}

Result<void> SavePNG(const Pixmap& p, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (auto r = EncodePNG(p, &bytes); !r) return r;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the stream, so a write that fails only then is still caught below.
  f.close();
  if (!f) return Fail(Errorf("cannot write {}", path));
  return {};
}

}  // namespace engine
