// Bitmap text: 12-pixel glyphs (6 px narrow, 12 px wide) in a 16-pixel line
// (ascent 12, descent 4), carried inside the executable. The general face is
// efont's; the simplified and traditional Chinese faces draw the wide glyphs
// they have in their region's forms (WenQuanYi Bitmap Song, AR PL UMing TW)
// and the rest from the general face. Advances are the general face's in
// every face, so a text measures alike whatever the language.
// All metrics below are in unscaled face pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics.hpp"

namespace engine {

enum class FaceKind { General, SimplifiedChinese, TraditionalChinese };

class Face {
 public:
  // A face of the embedded font. Faces of a kind share one glyph cache.
  static Face Embedded(FaceKind kind);
  double Ascent() const;      // 12
  double Descent() const;     // 4
  double LineHeight() const;  // 16
  // Advance of one code point: 6 for narrow, 12 for wide, 0 for zero-width.
  double Advance(char32_t c) const;

  struct Impl;
  const std::shared_ptr<Impl>& impl() const { return impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

enum class Align { Start, Center, End };

struct DrawTextOptions {
  GeoM geom;           // applied after the layout, in face pixels
  ColorScale color;    // tint
  Blend blend = Blend::SourceOver;
  double line_spacing = 0;  // distance between baselines; 0 means the face's line height
  Align primary = Align::Start;    // horizontal
  Align secondary = Align::Start;  // vertical: Start puts the top of the first line at y 0
};

// Width of the widest line and height (lines - 1) * spacing + line height.
void Measure(std::string_view utf8, const Face& face, double line_spacing, double* width, double* height);

void DrawText(Image& dst, std::string_view utf8, const Face& face, const DrawTextOptions& opts);

struct Glyph {
  Image image;        // may be null for blanks
  double x = 0, y = 0;  // top-left in face pixels, after alignment
  int start_index = 0;  // byte offset of the code point in the text
};
// Lays the text out (line feeds start new lines and yield no glyph).
std::vector<Glyph> AppendGlyphs(std::string_view utf8, const Face& face, const DrawTextOptions& opts);

}  // namespace engine
