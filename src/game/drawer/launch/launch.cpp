/*
 * Runs the language menu: Update takes the selected and hovered ids, records them in two tick
 * states and plays a sound when one of them changes, and drawLanguageMenu paints the heading and
 * one row per language. The hovered id decides which row's text is white. The rows follow the
 * order of constant::AllLanguages, and their backgrounds are looked up by language ID.
 */
#include "game/drawer/launch/launch.hpp"

#include <string>

#include "game/constant/language.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/state/launch/launch.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/windowstate/sound.hpp"

namespace game::drawer::launch {

using constant::pixel::DayPixel;
namespace fontutil = util::fontutil;

namespace {
constexpr const char* HEADING = "SELECT LANGUAGE";
// The heading keeps this distance while the rows below scale with the resolution.
constexpr int HEADING_TOP_Y = 120;  // screen pixels at every resolution
constexpr engine::Color kWhite{255, 255, 255, 255};
constexpr engine::Color kGray{128, 128, 128, 255};

// Draws text centred on x; `vertical` says whether y is its top or its middle.
void drawText(engine::Image& screen, const std::string& text, const engine::Face& face, double x, double y,
              engine::Align vertical, engine::Color color) {
  auto opts = fontutil::Option(fontutil::LAYOUT_LARGE);
  opts.primary = engine::Align::Center;
  opts.secondary = vertical;
  opts.geom.Translate(x, y);
  opts.color.ScaleWithColor(color);
  engine::DrawText(screen, text, face, opts);
}
}  // namespace

engine::Result<Launch> NewLaunch() {
  Launch d;
  d.font = fontutil::Font();
  for (const auto& lang : constant::AllLanguages) {
    auto anim = util::NewAnimation("images/effects/candidate/gray", 2, true);
    if (!anim) return engine::Fail(anim.error());
    // Each row starts at its own frame so the rows do not flicker in step.
    anim->RandomNext(5);
    d.backgroundMap.emplace(std::string(lang.ID), std::move(*anim));
  }
  return d;
}

engine::Result<void> Launch::Update(const std::string& selectedLanguage, const std::string& hovered) {
  submit.Advance(1);
  state.SelectedLanguage = selectedLanguage;
  // The first update names the resting state, which playFX treats as silent, so opening the menu
  // makes no submit sound.
  if (submit.GetState().empty()) submit.Change("landing_end");
  // Change is called only when the id differs, so resting on one option counts as one hover and
  // not one per update. An empty id means that no option is hovered.
  if (hovered != hoveredOptionID.GetState()) hoveredOptionID.Change(hovered);
  hoveredOptionID.Advance(1);
  // The check on the current state keeps a selection that stays set from being submitted again on
  // later updates.
  if (!state.SelectedLanguage.empty() && submit.GetState() != "language") submit.Change("language");
  for (auto& [id, anim] : backgroundMap) anim.Update(1);
  playFX();
  return {};
}

// Must run after both states have been updated. Once ties each sound to a single tick of its
// state, though this is called on every update.
void Launch::playFX() const {
  if (submit.GetState() != "landing_end") submit.Once(1, [] { windowstate::Play(fx::Submit); });
  if (!hoveredOptionID.GetState().empty()) hoveredOptionID.Once(1, [] { windowstate::Play(fx::Hover); });
}

void Launch::drawLanguageMenu(engine::Image& screen) const {
  const double w = double(constant::pixel::ScreenWidth());
  const double s = constant::pixel::DayScale();
  // The width is halved as an integer to keep the centre on a whole pixel: 1281 gives 640.
  drawText(screen, HEADING, font, double(std::int64_t(w) / 2), HEADING_TOP_Y, engine::Align::Start, kWhite);
  const auto boxes = state::launch::OptionBoxes();
  for (std::size_t i = 0; i < constant::AllLanguages.size(); ++i) {
    const auto& lang = constant::AllLanguages[i];
    // Boxes and languages are matched by index, so OptionBoxes must keep the order and length of
    // AllLanguages.
    const double cy = double(boxes[i].Cy().v);
    auto it = backgroundMap.find(std::string(lang.ID));
    if (it != backgroundMap.end()) {
      auto opts = constant::pixel::DayOption();
      // Places the image's corner 75 left of and 25 above the text centre: a row centred on (480,
      // 200) in day units puts it at (405, 175).
      opts.geom.Translate(480 * s - DayPixel(75).ToFloat64(), cy * s - DayPixel(25).ToFloat64());
      it->second.Draw(screen, opts);
    }
    const bool hovered = hoveredOptionID.GetState() == lang.ID;
    drawText(screen, std::string(lang.LocalizedName), font, 480 * s, cy * s, engine::Align::Center,
             hovered ? kWhite : kGray);
  }
}

}  // namespace game::drawer::launch
