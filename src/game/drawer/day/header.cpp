// The header bar (chapter, date, system buttons, survivor slots with their
// counting values and blinking faces) and the footer's two icons.
#include <fmt/format.h>

#include <algorithm>

#include "game/drawer/day/day.hpp"
#include "game/drawer/day/shared.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/timefmt.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::day {

namespace {

using shared::isKnown;
using shared::kGrey;
using shared::kWhite;
using shared::px;
using constant::pixel::DayOption;
using constant::pixel::DayPixel;

// The header does not print the state's numbers directly: updateSurvivorParameters keeps a copy in
// survivors that walks toward the real Appeal and Health, and drawHeaderSurvivors prints the copy.
// One filtered list, present and known survivors, decides whose face is loaded and blinks, whose
// difference starts the counting and who gets a slot. Faces are loaded in the update, so drawing
// leaves out a face that is not there yet. The footer icons take their lit state from hover and
// input at draw time.
constexpr engine::Color kFull{255, 20, 30, 255};
constexpr engine::Color kNumber{200, 200, 200, 255};
constexpr engine::Color kIconLabel{130, 130, 130, 255};

constexpr int kBlinkCycle = 64;
constexpr std::int64_t kSlotWidth = 120;

// Present survivors whose names the player knows, in list order.
std::vector<const savedata::Survivor*> shownSurvivors(const state::day::Day& s) {
  std::vector<const savedata::Survivor*> out;
  for (const auto& v : s.Survivors) {
    // The pointers lead into the given state's list, so they hold until that list is replaced or
    // changed.
    if (v.IsPresent && isKnown(s, v.ID)) out.push_back(&v);
  }
  return out;
}

void drawLeftText(engine::Image& screen, const std::string& text, const engine::Face& font, double x, double cy,
                  engine::Color color) {
  auto o = util::fontutil::Option(0);
  o.secondary = engine::Align::Center;
  o.color.ScaleWithColor(color);
  o.geom.Translate(x, cy);
  engine::DrawText(screen, text, font, o);
}

}  // namespace

// 49 is still grey, 50 takes the full colour.
engine::Color Day::getAppealColor(int appeal) { return appeal >= 50 ? kFull : kNumber; }

engine::Color Day::getHealthColor(int health) {
  // Below 0 is red, 0 to 9 yellow, 10 and up grey. The order of the two tests matters, since a
  // negative value would also pass the second.
  if (health < 0) return kFull;
  if (health < 10) return engine::Color{255, 255, 0, 255};
  return kNumber;
}

engine::Result<void> Day::updateHeader() {
  if (auto r = updateSurvivorFaces(); !r) return r;
  updateSurvivorParameters();
  return {};
}

engine::Result<void> Day::updateSurvivorFaces() {
  for (const auto* s : shownSurvivors(state)) {
    if (!faceMap.count(s->ID)) {
      auto f = newFace(s->ID);
      if (!f) return engine::Fail(f.error());
      faceMap.emplace(s->ID, std::move(*f));
    }
    blinkFace(s->ID, kBlinkCycle);
  }
  return {};
}

void Day::blinkFace(const resource::FaceID& id, int cycle) {
  auto timer = state.BlinkTickMap.find(id);
  auto f = faceMap.find(id);
  if (timer == state.BlinkTickMap.end() || timer->second.GetState().empty() || f == faceMap.end()) return;
  const std::int64_t t = timer->second.Elapsed();
  const std::int64_t blinkLength = 16;
  face& fc = f->second;
  // With a cycle of 64 the blink runs at ticks 1 to 16 and the normal animation at 18 to 65, 48
  // ticks in all. At 17 and 66 nothing moves and the last picture stays.
  if (t >= 1 && t <= blinkLength) {
    fc.blink.Update(1);
    fc.current = fc.blink.Current().Image;
  } else if (t >= blinkLength + 2 && t <= blinkLength + 1 + (cycle - blinkLength)) {
    fc.normal.Update(1);
    fc.current = fc.normal.Current().Image;
  } else if (t == cycle + 3) {
    // Reached at tick 67 for a cycle of 64. Both animations are rewound, so the next round starts
    // on their first frames.
    fc.blink.Init();
    fc.normal.Init();
    fc.current = fc.normal.Frames.front().Image;
  }
}

void Day::updateSurvivorParameters() {
  auto step = [&] {
    for (const auto& real : state.Survivors) {
      auto it = survivors.find(real.ID);
      // A survivor met for the first time is copied whole, so the numbers appear at once instead
      // of counting up from 0.
      if (it == survivors.end()) {
        survivors.emplace(real.ID, real);
        continue;
      }
      auto& shown = it->second;
      // A step moves a value by one point: 40 going to 43 shows 41, 42 and 43. At the target
      // neither test holds, so it rests there.
      if (shown.Appeal > real.Appeal) --shown.Appeal;
      if (shown.Appeal < real.Appeal) ++shown.Appeal;
      if (shown.Health > real.Health) --shown.Health;
      if (shown.Health < real.Health) ++shown.Health;
    }
  };
  for (const auto* s : shownSurvivors(state)) {
    auto it = survivors.find(s->ID);
    const savedata::Survivor shown = it == survivors.end() ? savedata::Survivor{} : it->second;
    const bool same = shown.ID == s->ID && shown.IsPresent == s->IsPresent && shown.IsDead == s->IsDead &&
                      shown.Appeal == s->Appeal && shown.Health == s->Health && shown.Variant == s->Variant;
    if (!same) tick.Every(1, 4, [&](std::int64_t) { step(); });
  }
}

void Day::drawHeader(engine::Image& screen) const {
  if (state.IsHeaderHidden) return;
  screen.DrawImage(header, DayOption());
  drawHeaderOptions(screen);
  if (!util::debugprint::ShouldHideSpoiler()) drawHeaderSurvivors(screen);
}

void Day::drawHeaderOptions(engine::Image& screen) const {
  drawLeftText(screen, util::GetLocalizedText("chapter", state.Chapter), font, px(22), px(18), kWhite);
  // The second text is a layout in the manner of Go's reference date, for year, month and day, not
  // a date to show. With spoilers hidden the day is left off.
  const std::string date = util::debugprint::ShouldHideSpoiler() ? "2008.10." : util::FormatTime(state.Date, "2006.01.02");
  drawLeftText(screen, date, font, px(22), px(42), kWhite);
  const auto hovered = state.GetHoveredHeaderNav();
  for (const auto& [id, box] : layout::day::HeaderNavs()) {
    drawLeftText(screen, util::GetLocalizedText("nav", id), font, double(box.Left.ToInt()),
                 px((box.Top.v + box.Bottom.v) / 2), hovered == id ? kWhite : kGrey);
  }
}

void Day::drawHeaderSurvivors(engine::Image& screen) const {
  const auto shown = shownSurvivors(state);
  const std::int64_t W = constant::pixel::ScreenWidth();
  const std::int64_t slot = DayPixel(kSlotWidth).ToInt();
  // The row is centred: at width 960 and scale 1 three slots start at 480 - 180 = 300. The faces
  // then stand at 306, 426 and 546, and the numbers 88 further right, the first at 394.
  const std::int64_t base = W / 2 - (slot * std::int64_t(shown.size())) / 2;
  const double s = constant::pixel::DayScale();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& id = shown[i]->ID;
    const std::int64_t x = base + std::int64_t(i) * slot + std::int64_t(6 * s);
    auto it = survivors.find(id);
    const savedata::Survivor v = it == survivors.end() ? savedata::Survivor{} : it->second;
    const double numX = double(x + DayPixel(88).ToInt());
    drawLeftText(screen, fmt::format("{}", v.Appeal), font, numX, px(18), getAppealColor(v.Appeal));
    drawLeftText(screen, fmt::format("{}", v.Health), font, numX, px(42), getHealthColor(v.Health));
    auto f = faceMap.find(resource::GetFace(id).ID);
    if (f != faceMap.end()) {
      auto o = DayOption();
      o.geom.Translate(double(x), 6 * s);
      screen.DrawImage(f->second.current, o);
    }
  }
}

void Day::updateIcons() {
  if (state.IsSkipping || util::input::IsSkipButtonPressed()) {
    skipIcon.Highlighted.Update(1);
  } else {
    // Rewinding here makes the next skip start from the first frame. Hover lights the icon in
    // drawIcons without running the animation.
    skipIcon.Highlighted.Init();
  }
}

void Day::drawIcons(engine::Image& screen) const {
  const std::string hovered = state.GetHoveredFooterIcon();
  const auto boxes = layout::day::FooterIcons();
  const bool skipOn = hovered == "skip" || state.IsSkipping || util::input::IsSkipButtonPressed();
  const bool backlogOn = hovered == "backlog";
  // The pairs must keep the order of FooterIcons, skip first and backlog second;
  // drawHoveredIconText relies on the same order.
  const std::pair<const util::Icon*, bool> icons[2] = {{&skipIcon, skipOn}, {&backlogIcon, backlogOn}};
  for (int i = 0; i < 2; ++i) {
    auto o = DayOption();
    o.geom.Translate(double(boxes[i].Left.ToInt()), double(boxes[i].Top.ToInt()));
    screen.DrawImage(icons[i].first->Current(icons[i].second), o);
  }
  drawHoveredIconText(screen, hovered);
  drawFooterGamepadButtons(screen, skipOn, backlogOn);
}

void Day::drawHoveredIconText(engine::Image& screen, const std::string& name) const {
  if (name.empty()) return;
  const auto boxes = layout::day::FooterIcons();
  const auto& box = name == "backlog" ? boxes[1] : boxes[0];
  auto o = util::fontutil::Option(0);
  // The label ends 8 units left of the icon, so a longer translation grows away from it.
  o.primary = engine::Align::End;
  o.secondary = engine::Align::Center;
  o.color.ScaleWithColor(kIconLabel);
  o.geom.Translate(double(box.Left.ToInt() - DayPixel(8).ToInt()), px((box.Top.v + box.Bottom.v) / 2));
  engine::DrawText(screen, util::GetLocalizedText("day", name), font, o);
}

void Day::drawFooterGamepadButtons(engine::Image& screen, bool skip, bool backlog) const {
  const auto& type = util::input::CurrentGamepadType();
  if (!util::input::UsingGamepad() || type.empty()) return;
  auto gx = gamepadXIcon.find(type);
  auto gy = gamepadYIcon.find(type);
  // A pad type needs both pictures; with one missing neither button is drawn.
  if (gx == gamepadXIcon.end() || gy == gamepadYIcon.end()) return;
  const double s = constant::pixel::DayScale();
  auto ox = DayOption();
  ox.geom.Translate(893 * s, 470 * s);
  // The buttons reuse the flags of drawIcons, so a button and its icon light up together.
  screen.DrawImage(skip ? gx->second.Hovered : gx->second.Normal, ox);
  auto oy = DayOption();
  oy.geom.Translate(893 * s, 501 * s);
  screen.DrawImage(backlog ? gy->second.Hovered : gy->second.Normal, oy);
}

}  // namespace game::drawer::day
