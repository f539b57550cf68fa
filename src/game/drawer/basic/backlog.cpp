// The backlog panel: the spoken lines so far, newest at the bottom, laid out
// anew every frame.
#include <algorithm>

#include "engine/input.hpp"
#include "game/drawer/basic/basic.hpp"
#include "game/layout/day/story.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/wrap.hpp"

namespace game::drawer::basic {

// Walks the backlog from the newest line to the oldest, moving y upwards. The scroll offset is
// added only when drawing, so it shifts all the lines together without touching the layout.
void Basic::drawBacklog(engine::Image& screen) const {
  using constant::pixel::DayPixel;
  const double W = double(constant::pixel::ScreenWidth());
  const double H = W * 540.0 / 960.0;
  const double s = W / 960.0;

  screen.FillRect(0, 0, float(W), float(H), engine::Color{0, 0, 0, 150});
  auto panel = constant::pixel::DayOption();
  // DayOption has already set the scale, so this shift is in screen pixels and the grid width must
  // be multiplied by s.
  panel.geom.Translate((W - double(layout::day::BACKLOG_BG_WIDTH) * s) / 2, 0);
  screen.DrawImage(backlogBG, panel);

  const int rows = state.IsOpen ? state::basic::LETTERS_PER_ROW_OPEN : state::basic::LETTERS_PER_ROW_NORMAL;
  const int mw = dialogueMainWidth(1);
  const double x0 = double((int(W) - mw) / 2);
  const auto lineHeight = static_cast<std::int64_t>(util::fontutil::LineHeight(1));
  const std::int64_t scroll = state.BacklogScrollPosition.ToInt();
  const auto& lang = settings::Current().Lang;
  const auto& backlog = state.Scripter.Backlog;

  std::int64_t y = DayPixel(layout::day::BACKLOG_BASE_TOP_Y).ToInt();
  for (std::size_t i = backlog.size(); i-- > 0;) {
    auto say = state.Scripter.At(backlog[i]);
    // An entry that cannot be looked up takes no space in the list.
    if (!say) continue;
    const std::string text = util::WrapText(say->Statement, rows, lang);
    // y is the top of an entry, so each older one moves up by its own height plus the gap: three
    // rows of 30 with a gap of 12 move it by 102. The newest keeps the base position however many
    // rows it has.
    if (i + 1 != backlog.size()) {
      const auto breaks = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
      y -= DayPixel(layout::day::BACKLOG_TEXT_GAP).ToInt() + (breaks + 1) * lineHeight;
    }
    engine::Color color;
    const std::string name = speakerName(say->SpeakerID, &color);
    // Without a name only the text is drawn, still at x0, so all statements line up.
    if (!name.empty()) {
      auto o = util::fontutil::Option(1);
      o.geom.Translate(x0 - double(layout::day::DIALOGUE_NAME_WIDTH) * s, double(y + scroll));
      o.color.ScaleWithColor(color);
      engine::DrawText(screen, name, font, o);
    }
    auto o = util::fontutil::Option(1);
    o.geom.Translate(x0, double(y + scroll));
    engine::DrawText(screen, text, font, o);
  }

  double mx = 0, my = 0;
  engine::CursorPosition(&mx, &my);
  // The cursor is tested against the icon's area on each draw, so the hover picture needs no
  // stored state.
  const bool hovered = layout::day::BacklogCloseIcon().Contains(std::int64_t(mx), std::int64_t(my));
  auto o = constant::pixel::DayOption();
  o.geom.Translate(double(layout::day::DIALOGUE_CLOSE_ICON_LEFT) * s, double(layout::day::DIALOGUE_CLOSE_ICON_TOP) * s);
  screen.DrawImage(xIcon.Current(hovered), o);
}

}  // namespace game::drawer::basic
