/*
 * Draws several strings as one line, each in its own colour. CreateGlyphs lays out the joined text
 * and records where each run ends; Draw moves to the next colour as it passes those ends. Call
 * CreateGlyphs again after changing the runs or the font, because Draw uses the stored glyphs.
 */
#include "game/util/multicolor.hpp"

#include "game/util/textwidth.hpp"

namespace game::util {

std::string MulticolorText::FullMessage() const {
  std::string s;
  for (const auto& c : Colortexts) s += c.Text;
  return s;
}

void MulticolorText::CreateGlyphs() {
  glyphs = engine::AppendGlyphs(FullMessage(), Font, engine::DrawTextOptions{});
  colortextPositions.clear();
  int total = 0;
  for (const auto& c : Colortexts) {
    total += static_cast<int>(DecodeUTF8(c.Text).size());
    colortextPositions.push_back(total);
  }
}

void MulticolorText::Draw(engine::Image& screen, double x, double y, bool centerX, bool centerY) const {
  if (Colortexts.empty()) return;
  double s = fontutil::Scale(Scales);
  if (centerX || centerY) {
    double w = 0, h = 0;
    engine::Measure(FullMessage(), Font, fontutil::LineHeight(Scales), &w, &h);
    if (centerX) x -= s * w / 2;
    if (centerY) y -= s * h / 2;
  }
  std::size_t run = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Runs of 3 and 2 characters give ends 3 and 5, so glyph 3 is the first in the second colour.
    if (run + 1 < colortextPositions.size() && static_cast<int>(i) >= colortextPositions[run]) ++run;
    const auto& g = glyphs[i];
    if (!g.image.Valid()) continue;
    engine::DrawImageOptions o;
    o.geom.Scale(s, s);
    o.geom.Translate(x + s * g.x, y + s * g.y);
    o.color.ScaleWithColor(Colortexts[run].Color);
    screen.DrawImage(g.image, o);
  }
}

}  // namespace game::util
