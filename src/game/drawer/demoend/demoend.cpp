/*
 * Runs the demo-end card, which shows one of three things: a confirm question, the save menu, or a
 * scrolling roll. Update copies the state and creates or drops the two windows to match it, and
 * Draw then picks by which window exists, so Update has to run first in each frame. The roll is a
 * single column whose position depends only on the state's tick, each part being placed below the
 * one before. Logo, credits and prompt are drawn by the end roll's functions.
 */
#include "game/drawer/demoend/demoend.hpp"

#include "game/constant/pixel/pixel.hpp"
#include "game/drawer/endroll/endroll.hpp"
#include "game/layout/day/day.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::demoend {

namespace fontutil = util::fontutil;
namespace er = drawer::endroll;
namespace st = state::demoend;

engine::Result<DemoEnd> NewDemoEnd() {
  DemoEnd d;
  // Fills the logo and the credits rows together; any failure here or below discards the
  // half-built card.
  if (auto r = er::LoadLogoAndStaffs(&d.title, &d.staffs); !r) return engine::Fail(r.error());
  // The tree has no such folder: entering this card ends the run here.
  auto thankYou = util::NewAnimation("images/demoend/thankyou", 8, true);
  if (!thankYou) return engine::Fail(thankYou.error());
  d.thankYou = std::move(*thankYou);
  d.font = fontutil::Font();
  return d;
}

engine::Result<void> DemoEnd::Update(const st::DemoEnd& s) {
  state = s;
  // The question outranks the menu. Returning here halts the roll's animations and leaves an open
  // menu as it is, ready to continue once the question is gone.
  if (state.Confirm) {
    if (!confirm) {
      auto c = windowdrawer::confirmdrawer::NewConfirm("save-demo");
      if (!c) return engine::Fail(c.error());
      confirm = std::move(*c);
    }
    confirm->Update(*state.Confirm);
    return {};
  }
  // Dropped when unanswered state ends, so the next question begins with a new window.
  confirm.reset();
  if (!state.Menu.Mode.empty()) {
    if (!menu) {
      auto m = windowdrawer::menudrawer::NewMenu();
      if (!m) return engine::Fail(engine::Wrapf(m.error(), "failed to create menudrawer"));
      menu = std::move(*m);
    }
    if (auto r = menu->Update(state.Menu); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update menudrawer"));
  } else {
    menu.reset();
  }
  title.Update(1);
  thankYou.Update(1);
  return {};
}

void DemoEnd::Draw(engine::Image& screen) const {
  if (confirm) {
    confirm->Draw(screen);
  } else if (menu) {
    menu->Draw(screen);
  } else {
    drawRoll(screen);
  }
}

void DemoEnd::drawRoll(engine::Image& screen) const {
  const double s = constant::pixel::DayScale();
  const double w = double(constant::pixel::ScreenWidth());
  const std::int64_t t = state.Tick.Elapsed();
  double o = 0;
  // Moves up one day unit per tick: 10 ticks after the start the offset is -10 at scale 1 and -15
  // at scale 1.5. Before the start it is 0, and after the full duration it holds its last value.
  if (t >= st::SCROLL_START && t < st::SCROLL_START + st::SCROLL_DURATION) o = -double(t - st::SCROLL_START) * s;
  if (t >= st::SCROLL_START + st::SCROLL_DURATION) o = -double(st::SCROLL_DURATION) * s;

  er::DrawGameLogo(screen, title, std::int64_t(o));

  double top = double(er::STAFF_ROLE_TOP_Y) * s + o;
  if (staffs) top = er::DrawStaffs(screen, *staffs, font, top, double(er::STAFF_ROLE_MARGIN_Y));
  top += double(DEMOEND_SECTION_MARGIN_Y) * s;
  auto opts = constant::pixel::DayOption();
  opts.geom.Translate(0, top);
  thankYou.Draw(screen, opts);

  const std::string msg = util::GetLocalizedText("demoend", "msg");
  const double m = top + double(er::THANK_YOU_HEIGHT) * s + double(er::DEMOEND_FINAL_MARGIN_Y) * s;
  auto msgOpts = fontutil::Option(fontutil::LAYOUT_NORMAL);
  msgOpts.primary = engine::Align::Center;
  msgOpts.geom.Translate(w / 2, m);
  engine::DrawText(screen, msg, font, msgOpts);

  const double scale0 = layout::day::GameLogo(0).scale;
  engine::DrawImageOptions endOpts;
  endOpts.geom.Scale(scale0, scale0);
  // Centres the closing logo, taking its picture as 460 wide before scaling. With a width of 960
  // and a scale of 1 the left edge is at 250.
  endOpts.geom.Translate((w - 460 * scale0) / 2,
                         m + fontutil::MultilineHeight(fontutil::LAYOUT_NORMAL, msg) + double(er::DEMOEND_FINAL_MARGIN_Y) * s);
  title.Draw(screen, endOpts);

  // Blinks in a cycle of 60 ticks, shown for the first 30 and hidden for the rest, starting
  // visible when the scroll ends.
  if (t >= st::SCROLL_END && (t - st::SCROLL_END) % 60 < 30) {
    const char* key = util::input::UsingGamepad() ? "gamepad-click_to_restart" : "mouse-click_to_restart";
    er::DrawPrompt(screen, util::GetLocalizedText("demoend", key), font, w / 2, double(er::CLICK_TO_RESTART_BOTTOM_Y) * s);
  }
}

}  // namespace game::drawer::demoend
