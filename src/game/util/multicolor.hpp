// A one-line text drawn in coloured runs (the item messages of the day mode).
#pragma once

#include <string>
#include <vector>

#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/util/fontutil/fontutil.hpp"

namespace game::util {

struct Colortext {
  std::string Text;
  engine::Color Color;
};

struct MulticolorText {
  std::vector<Colortext> Colortexts;
  engine::Face Font;
  fontutil::Layout Scales = fontutil::LAYOUT_SMALL;

  std::string FullMessage() const;
  // Lays the joined runs out once; Draw needs it.
  void CreateGlyphs();
  void Draw(engine::Image& screen, double x, double y, bool centerX, bool centerY) const;

  std::vector<engine::Glyph> glyphs;
  // For each run, the characters of all runs up to and including it.
  std::vector<int> colortextPositions;
};

}  // namespace game::util
