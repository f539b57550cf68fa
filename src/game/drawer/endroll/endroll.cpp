/*
 * Plays the end roll: numbered headline pictures first, then a scroll of logo, credits and
 * thank-you picture with a blinking prompt. NewEndroll loads everything up front; Update copies
 * the state and advances the animations, and Draw shows nothing until the intro is over, then a
 * headline or the roll. Scroll position is computed from the tick on each draw rather than stored.
 * The free functions for loading, logo, credits and prompt keep no state, so other cards can draw
 * with them.
 */
#include "game/drawer/endroll/endroll.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "game/constant/pixel/pixel.hpp"
#include "game/layout/day/day.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::endroll {

namespace fontutil = util::fontutil;
namespace st = state::endroll;

namespace {
constexpr double STAFF_TITLE_LINE_SPACING = 16;
constexpr engine::Color kWhite{255, 255, 255, 255};
}  // namespace

// Both pointers must be valid. The rows are read for the language set at the time of the call and
// held as shared constant data, so copies of the pointer do not copy the rows. If they fail to
// load, the logo has already been replaced.
engine::Result<void> LoadLogoAndStaffs(util::Animation* logo, Staffs* staffs) {
  auto title = util::NewAnimation("images/title/gamelogo", 3, true);
  if (!title) return engine::Fail(title.error());
  *logo = std::move(*title);
  auto rows = util::LoadStaffs(settings::Current().Lang);
  if (!rows) return engine::Fail(rows.error());
  *staffs = std::make_shared<const std::vector<util::Staff>>(std::move(*rows));
  return {};
}

void DrawGameLogo(engine::Image& screen, const util::Animation& logo, std::int64_t top) {
  const auto l = layout::day::GameLogo(top);
  engine::DrawImageOptions opts;
  opts.geom.Scale(l.scale, l.scale);
  opts.geom.Translate(double(l.box.Left), double(l.box.Top));
  logo.Draw(screen, opts);
}

// Sets each title flush right against one column and each name flush left from another, at the
// same height. Returns the position below the last row, its margin included, so the caller can go
// on from there; an empty list returns top unchanged.
double DrawStaffs(engine::Image& screen, const std::vector<util::Staff>& staffs, const engine::Face& font, double top,
                  double margin) {
  const double s = constant::pixel::DayScale();
  for (const auto& row : staffs) {
    auto titleOpts = fontutil::Option(fontutil::LAYOUT_NORMAL);
    titleOpts.line_spacing = STAFF_TITLE_LINE_SPACING;
    titleOpts.primary = engine::Align::End;
    titleOpts.geom.Translate(double(STAFF_TITLE_RIGHT_X) * s, top);
    engine::DrawText(screen, row.Title, font, titleOpts);
    auto nameOpts = fontutil::Option(fontutil::LAYOUT_NORMAL);
    nameOpts.geom.Translate(double(STAFF_NAME_LEFT_X) * s, top);
    engine::DrawText(screen, row.Name, font, nameOpts);
    // The taller cell sets the row's height: from top 100, with a title of 20, a name of 40 and a
    // margin of 10, the next row starts at 150.
    top += std::max(fontutil::MultilineHeight(fontutil::LAYOUT_NORMAL, row.Title),
                    fontutil::MultilineHeight(fontutil::LAYOUT_NORMAL, row.Name)) +
           margin;
  }
  return top;
}

void DrawPrompt(engine::Image& screen, const std::string& text, const engine::Face& font, double x, double y) {
  auto opts = fontutil::Option(fontutil::LAYOUT_NORMAL);
  opts.primary = engine::Align::Center;
  // With this alignment y marks the bottom of the text, so longer prompts grow upwards.
  opts.secondary = engine::Align::End;
  opts.geom.Translate(x, y);
  opts.color.ScaleWithColor(kWhite);
  engine::DrawText(screen, text, font, opts);
}

engine::Result<Endroll> NewEndroll() {
  Endroll d;
  d.font = fontutil::Font();
  if (auto r = LoadLogoAndStaffs(&d.title, &d.staffs); !r) return engine::Fail(r.error());
  auto thankYou = util::NewAnimation("images/endroll/thankyou", 8, true);
  if (!thankYou) return engine::Fail(thankYou.error());
  d.thankYou = std::move(*thankYou);
  auto bg = util::NewAnimation("images/effects/preface", 2, true);
  if (!bg) return engine::Fail(bg.error());
  d.bg = std::move(*bg);
  // Files are numbered from 1 but stored from 0, so HeadlineNo 0 shows the picture numbered 1.
  // They have to be added in order.
  for (int i = 1; i <= st::NUM_HEADLINES; ++i) {
    auto h = util::NewAnimation(fmt::format("images/endroll/headlines/{}", i), 3, true);
    if (!h) return engine::Fail(engine::Wrapf(h.error(), "failed to load headline {}", i));
    d.headlines.push_back(std::move(*h));
  }
  return d;
}

engine::Result<void> Endroll::Update(const st::Endroll& s) {
  state = s;
  bg.Update(1);
  // Only the visible headline advances, so each one starts from its first frame when its turn
  // comes. The number is used as an index only while a headline is showing.
  if (state.IsHeadlineVisible) engine::At(headlines, state.HeadlineNo).Update(1);
  title.Update(1);
  thankYou.Update(1);
  return {};
}

// Distance of the whole scroll in day units. The line height comes in screen pixels and is divided
// by the scale first, since Offset multiplies the sum by it again. Missing credits count as no
// rows.
double Endroll::ScrollLength() const {
  const double s = constant::pixel::DayScale();
  const double rows = staffs ? double(staffs->size()) : 0;
  return (fontutil::LineHeight(fontutil::LAYOUT_NORMAL) / s + double(STAFF_ROLE_MARGIN_Y)) * rows +
         double(STAFF_ROLE_TOP_Y) + double(DEMOEND_FINAL_MARGIN_Y);
}

// Vertical shift of the roll in screen pixels. It starts with the logo centred: at scale 1 a logo
// 100 high gives (540 - 100) / 2 = 220. With a scroll length of 1000 the shift is -280 halfway
// through the duration and -780 at the end, where it stays.
double Endroll::Offset() const {
  const double s = constant::pixel::DayScale();
  const double logoHeight = double(layout::day::GameLogo(0).box.Height());
  const double o0 = (540 * s - logoHeight) / 2;
  const std::int64_t t = state.Tick.Elapsed();
  const double l = ScrollLength();
  if (t < st::SCROLL_START) return o0;
  if (t >= st::SCROLL_END) return o0 - s * l;
  return o0 - double(t - st::SCROLL_START) * s * l / double(st::SCROLL_DURATION);
}

void Endroll::Draw(engine::Image& screen) const {
  if (!state.IsIntroOver) return;
  if (state.IsHeadlineVisible) {
    drawHeadline(screen);
  } else {
    drawRoll(screen);
  }
}

void Endroll::drawHeadline(engine::Image& screen) const {
  const double s = constant::pixel::DayScale();
  const auto& res = settings::Current().Resolution;
  const double w = settings::Width(res);
  const double h = settings::Height(res);
  // Drawn first so that it lies behind the headline. The last headline, at index NUM_HEADLINES -
  // 1, goes without it.
  if (state.HeadlineNo < st::NUM_HEADLINES - 1) bg.Draw(screen, constant::pixel::DayOption());
  engine::DrawImageOptions opts;
  opts.geom.Scale(0.6 * s, 0.6 * s);
  // The picture's size is scaled by the same 0.6 * s as the drawing, which centres it at any
  // resolution.
  opts.geom.Translate((w - 0.6 * double(HEADLINE_IMAGE_WIDTH) * s) / 2,
                      (h - 0.6 * double(HEADLINE_IMAGE_HEIGHT) * s) / 2);
  engine::At(headlines, state.HeadlineNo).Draw(screen, opts);
  util::debugprint::Add("t:", state.Tick.Elapsed());
}

void Endroll::drawRoll(engine::Image& screen) const {
  const double s = constant::pixel::DayScale();
  const double o = Offset();
  // The logo's position is cut to whole pixels, while the rows below keep the fraction.
  DrawGameLogo(screen, title, std::int64_t(o));
  double top = double(STAFF_ROLE_TOP_Y) * s + o;
  if (staffs) top = DrawStaffs(screen, *staffs, font, top, double(STAFF_ROLE_MARGIN_Y) * s);
  auto opts = constant::pixel::DayOption();
  opts.geom.Translate(0, top + double(DEMOEND_FINAL_MARGIN_Y) * s);
  thankYou.Draw(screen, opts);

  const std::int64_t t = state.Tick.Elapsed();
  // Waits 30 ticks after the scroll ends, then blinks: visible for ticks 30 to 59 after the end,
  // hidden for 60 to 89, and so on.
  if (t >= st::SCROLL_END + 30 && (t - (st::SCROLL_END + 30)) % 60 < 30) {
    // Stands in when the state has no object map, so the key can be chosen without a null check;
    // static, so it is built once.
    static const savedata::ObjectMap none;
    const auto key = st::PromptKey(state.ObjectMap ? *state.ObjectMap : none, util::input::UsingGamepad());
    DrawPrompt(screen, util::GetLocalizedText("demoend", key), font, 480 * s,
               double(CLICK_TO_RESTART_BOTTOM_Y) * s);
  }
}

}  // namespace game::drawer::endroll
