/*
 * Loads and draws one yes/no question. NewConfirm fetches the texts and pictures and fails at the
 * first picture that does not load; Update then steps the button animations and stores the state
 * that Draw reads, so it has to run once per tick. Draw dims what is already on the screen, so it
 * must come after everything the window covers.
 */
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"

#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/windowstate/sound.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"
#include "game/windowdrawer/draw.hpp"

namespace game::windowdrawer::confirmdrawer {

namespace pixel = constant::pixel;
using pixel::DayPixel;

namespace {
constexpr const char* kBackground = "images/ui/confirm.png";
constexpr const char* kOptionBG = "images/effects/candidate/gray";
constexpr engine::Color kOtherOption{128, 128, 128, 255};

engine::Color getConfirmOptionColor(const layout::day::ConfirmOption& option,
                                    const layout::day::ConfirmOption& hovered) {
  return option == hovered ? kWhite : kOtherOption;
}
}  // namespace

engine::Result<Confirm> NewConfirm(const std::string& id) {
  Confirm c;
  c.id = id;
  // The text keys are the ID plus a suffix: "exit" asks for "exit_head", "exit_yes" and "exit_no".
  c.head = util::GetLocalizedText("confirm", id + "_head");
  for (const char* option : {"yes", "no"}) c.optionMap[option] = util::GetLocalizedText("confirm", id + "_" + option);

  auto bg = util::LoadImage(kBackground);
  if (!bg) return engine::Fail(bg.error());
  c.background = *bg;

  for (const char* option : {"yes", "no"}) {
    auto anim = util::NewAnimation(kOptionBG, 3, true);
    if (!anim) return engine::Fail(anim.error());
    // Independent phases, so the two buttons do not flicker in step.
    anim->RandomNext(5);
    c.optionBGMap.emplace(option, std::move(*anim));
  }
  c.font = util::fontutil::Font();
  return c;
}

void Confirm::Update(const windowstate::confirmstate::Confirm& s) {
  const auto hovered = s.HoveredItem();
  // Leaving an option is silent but is remembered as empty, so coming back to the same option
  // sounds again.
  if (!hovered.empty() && hovered != lastHoveredItem) windowstate::Play(fx::Hover);
  state = s;
  lastHoveredItem = hovered;
  for (auto& [option, anim] : optionBGMap) anim.Update(1);
}

void Confirm::Draw(engine::Image& screen) const {
  DimScreen(screen);

  auto opts = pixel::DayOption();
  opts.geom.Translate(DayPixel(windowstate::confirmstate::WINDOW_LEFT_X).ToFloat64(),
                      DayPixel(CONFIRM_TOP_Y).ToFloat64());
  screen.DrawImage(background, opts);

  DrawCentredText(screen, head, font, util::fontutil::LAYOUT_NORMAL, 480, CONFIRM_HEAD_CY, kWhite);

  // The copy supplies the gamepad cursor; the pointer is read afresh here. With nothing hovered
  // the value is empty and both labels are grey.
  const auto hovered = state.HoveredItem();
  for (const auto& [option, box] : layout::day::ConfirmOptions()) {
    auto bgOpts = pixel::DayOption();
    bgOpts.geom.Translate(box.Left.ToFloat64(), box.Top.ToFloat64());
    // Draw is const, so the maps are searched with find: a missing option goes without its picture
    // or gets an empty label, and no entry is added.
    if (auto it = optionBGMap.find(option); it != optionBGMap.end()) it->second.Draw(screen, bgOpts);
    auto label = optionMap.find(option);
    DrawCentredText(screen, label == optionMap.end() ? std::string() : label->second, font,
                    util::fontutil::LAYOUT_NORMAL, box.Cx().v, box.Cy().v, getConfirmOptionColor(option, hovered));
  }
}

}  // namespace game::windowdrawer::confirmdrawer
