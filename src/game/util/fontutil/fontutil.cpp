/*
 * Turns a layout index into pixel measures. Scale picks a whole-number magnification from the
 * layout and the screen width, and the other measures build on it, so they agree. Settings are
 * read on each call, so a new language or resolution applies at the next one.
 */
#include "game/util/fontutil/fontutil.hpp"

#include <algorithm>

#include "engine/fault.hpp"
#include "game/settings/settings.hpp"

namespace game::util::fontutil {

namespace {

void Check(Layout l) {
  if (l < LAYOUT_SMALL || l > LAYOUT_XLARGE) engine::Fault("invalid font layout");
}

double Spacing(Layout l) { return l <= LAYOUT_NORMAL ? 20.0 : 18.0; }

}  // namespace

engine::Face Font() {
  const auto& lang = settings::Current().Lang;
  if (lang == "zh-cn") return engine::Face::Embedded(engine::FaceKind::SimplifiedChinese);
  if (lang == "zh-tw") return engine::Face::Embedded(engine::FaceKind::TraditionalChinese);
  return engine::Face::Embedded(engine::FaceKind::General);
}

int Scale(Layout l) {
  Check(l);
  // Rows are layouts; columns are width 1280, any other width, and 2560. LAYOUT_LARGE at 2560
  // gives 6, so Size gives 72.
  static constexpr int table[5][3] = {{1, 2, 2}, {2, 3, 4}, {3, 4, 6}, {4, 6, 8}, {5, 7, 10}};
  int col = 1;
  switch (settings::Width(settings::Current().Resolution)) {
    case 1280: col = 0; break;
    case 2560: col = 2; break;
    default: col = 1; break;
  }
  return table[l][col];
}

int Size(Layout l) { return static_cast<int>(12.0 * Scale(l)); }

double LineHeight(Layout l) { return Scale(l) * Spacing(l); }

double MultilineHeight(Layout l, std::string_view text) {
  // Empty text counts as one line, and a trailing newline adds one.
  auto lines = std::count(text.begin(), text.end(), '\n') + 1;
  return LineHeight(l) * static_cast<double>(lines);
}

engine::DrawTextOptions Option(Layout l) {
  engine::DrawTextOptions o;
  double s = Scale(l);
  o.geom.Scale(s, s);
  o.line_spacing = Spacing(l);
  return o;
}

}  // namespace game::util::fontutil
