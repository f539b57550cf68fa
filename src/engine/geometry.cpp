// The plain values of drawing: the geometry matrix, colour scales and
// decoded pixels in memory. Nothing here touches the GPU.
#include "engine/graphics.hpp"

#include <cmath>

namespace engine {

// Acts after the transform already held, so the offset is scaled too: Translate(10, 0) then
// Scale(2, 2) sends the origin to x = 20.
void GeoM::Scale(double sx, double sy) {
  a *= sx;
  c *= sx;
  tx *= sx;
  b *= sy;
  d *= sy;
  ty *= sy;
}

void GeoM::Translate(double x, double y) {
  tx += x;
  ty += y;
}

// Turns x towards y: a quarter turn takes (1, 0) to (0, 1), give or take rounding.
void GeoM::Rotate(double radians) {
  double cs = std::cos(radians), sn = std::sin(radians);
  GeoM r;
  r.a = cs;
  r.b = sn;
  r.c = -sn;
  r.d = cs;
  Concat(r);
}

void GeoM::Concat(const GeoM& m) {
  // Copied first, since the old a is still needed for b after a is overwritten.
  GeoM t = *this;
  a = m.a * t.a + m.c * t.b;
  c = m.a * t.c + m.c * t.d;
  tx = m.a * t.tx + m.c * t.ty + m.tx;
  b = m.b * t.a + m.d * t.b;
  d = m.b * t.c + m.d * t.d;
  ty = m.b * t.tx + m.d * t.ty + m.ty;
}

void GeoM::Apply(double x, double y, double* ox, double* oy) const {
  *ox = a * x + c * y + tx;
  *oy = b * x + d * y + ty;
}

void ColorScale::ScaleWithColor(Color col) {
  Scale(col.r / 255.0f, col.g / 255.0f, col.b / 255.0f, col.a / 255.0f);
}

Color Pixmap::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color{};
  const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
  const unsigned a = p[3];
  if (a == 255) return Color{p[0], p[1], p[2], p[3]};  // most pixels: as stored
  // Premultiplies, with 127 added to round to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
  return Color{std::uint8_t((p[0] * a + 127) / 255), std::uint8_t((p[1] * a + 127) / 255),
               std::uint8_t((p[2] * a + 127) / 255), p[3]};
}

}  // namespace engine
