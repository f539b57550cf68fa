// Reading the stand-in pictures of the built tree, for the checks of what
// the game draws over them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics.hpp"
#include "lib/assets.hpp"

namespace standin {

// A picture of the tree, or every frame of a frame folder in playing order.
inline std::vector<engine::Pixmap> Pictures(const std::string& path) {
  std::vector<std::string> files;
  if (path.ends_with(".png")) {
    files.push_back(path);
  } else {
    files = lib::Glob(lib::FsPath(path + "/*.png"));
  }
  std::vector<engine::Pixmap> out;
  for (const auto& f : files) {
    auto bytes = lib::ReadFile(lib::FsPath(f));
    EXPECT_TRUE(bytes) << f;
    if (!bytes) continue;
    auto p = engine::DecodePNG(*bytes);
    EXPECT_TRUE(p) << f;
    if (p) out.push_back(std::move(*p));
  }
  EXPECT_FALSE(out.empty()) << "no picture at " << path;
  return out;
}

// The relative luminance of an opaque colour (sRGB).
inline double Luminance(engine::Color c) {
  auto lin = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The contrast ratio of two colours, from 1 to 21.
inline double Contrast(engine::Color a, engine::Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The box of the opaque pixels of a picture: {left, top, right, bottom},
// right and bottom exclusive; all zero for a wholly transparent one.
struct Bounds {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};
inline Bounds Opaque(const engine::Pixmap& p) {
  Bounds b{p.width, p.height, 0, 0};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y).a != 0) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b.right == 0 ? Bounds{} : b;
}

}  // namespace standin
