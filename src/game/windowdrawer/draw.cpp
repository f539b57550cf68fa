/*
 * Dims the screen and draws text for the windows, turning day units into screen pixels through
 * DayPixel on the way.
 */
#include "game/windowdrawer/draw.hpp"

#include "game/constant/pixel/pixel.hpp"
#include "game/settings/settings.hpp"

namespace game::windowdrawer {

using constant::pixel::DayPixel;

void DimScreen(engine::Image& screen) {
  // Read at every call, so the dimmed area follows a change of resolution.
  const auto& res = settings::Current().Resolution;
  screen.FillRect(0, 0, float(settings::Width(res)), float(settings::Height(res)), kDim);
}

void DrawDayText(engine::Image& screen, std::string_view text, const engine::Face& face, util::fontutil::Layout layout,
                 std::int64_t x, std::int64_t y, engine::Align horizontal, engine::Align vertical, engine::Color color) {
  auto opts = util::fontutil::Option(layout);
  // The alignment decides which part of the text lands on the point translated to below.
  opts.primary = horizontal;
  opts.secondary = vertical;
  opts.geom.Translate(DayPixel(x).ToFloat64(), DayPixel(y).ToFloat64());
  opts.color.ScaleWithColor(color);
  engine::DrawText(screen, text, face, opts);
}

float StrokeWidth() { return float(DayPixel(1).ToInt()); }

}  // namespace game::windowdrawer
