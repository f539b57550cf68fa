// The screens over the night picture: the game over with its scold quote,
// the intro letterbox, the pause screen and the header icons.
#include <cmath>
#include <numbers>

#include "game/drawer/night/night.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savedata.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::night {

namespace {

using constant::pixel::DayPixel;
using constant::pixel::DayPixelf;
using constant::pixel::NightPixel;
using constant::pixel::NightPixelf;

const engine::Color kBlack{0, 0, 0, 255};
const engine::Color kGrey{128, 128, 128, 255};
// Adds the white glyphs onto the black bars.
const engine::Color kGlow{255, 255, 255, 0};

// Widths stay floating point while heights come back as whole pixels, so halving screenH() drops a
// half pixel and halving screenW() does not.
double screenW() { return double(constant::pixel::ScreenWidth()); }
std::int64_t screenH() { return NightPixel(constant::pixel::NIGHT_SCREEN_HEIGHT).ToInt(); }
double dp(double v) { return DayPixelf(v).ToFloat64(); }

// The point (x, y) becomes the middle of the text on both axes. A null colour leaves the tint from
// the layout's own option as it is; otherwise the given colour is multiplied in.
void centred(engine::Image& screen, const std::string& text, const engine::Face& font, int layout, double x, double y,
             const engine::Color* color) {
  auto o = util::fontutil::Option(layout);
  o.primary = engine::Align::Center;
  o.secondary = engine::Align::Center;
  o.geom.Translate(x, y);
  if (color) o.color.ScaleWithColor(*color);
  engine::DrawText(screen, text, font, o);
}

template <class Nav>
void drawNavs(engine::Image& screen, const std::map<Nav, layout::day::Box>& navs, const Nav& hovered,
              const engine::Face& font, double dy) {
  for (const auto& [id, box] : navs) {
    // The box is averaged in day units and converted afterwards, while dy is already in screen
    // pixels and so is added after the conversion. Passing dy in day units would misplace the
    // words at larger resolutions.
    const double x = DayPixel((box.Left.v + box.Right.v) / 2).ToFloat64();
    const double y = DayPixel((box.Top.v + box.Bottom.v) / 2).ToFloat64() + dy;
    centred(screen, util::GetLocalizedText("nav", id), font, util::fontutil::LAYOUT_NORMAL, x, y,
            id == hovered ? &kGlow : &kGrey);
  }
}

// x and y are day units. A level below 1 multiplies red, green, blue and alpha alike, so 0.5 lets
// the background through instead of just darkening the picture.
void drawAt(engine::Image& screen, const engine::Image& img, double x, double y, float level) {
  auto o = constant::pixel::DayOption();
  o.geom.Translate(dp(x), dp(y));
  if (level != 1) o.color.Scale(level, level, level, level);
  screen.DrawImage(img, o);
}

}  // namespace

// The title goes through the same localizer as saved progress, keyed by the night's ID and script
// name, so a night without a localized progress text has no other title to fall back on here.
std::string Night::nightTitle() const {
  return savedata::GetLocalizedProgress(savedata::Progress{"night", std::to_string(state.ID), state.ScriptName});
}

// ---------------------------------------------------------------- game over

engine::Result<void> Night::updateGameover() {
  // All three animations advance on every call, whichever phase drawGameover is showing, because
  // drawing is const and cannot step them itself.
  deathBG.Update(1);
  deathMask.Update(1);
  resetButtonEffect.Update(1);
  engine::Result<void> result;
  // The music is set at count 45, where the mask ends and the black cover starts. The callback
  // returns nothing, so a failure is carried out through the captured result; on other ticks that
  // result stays a success.
  state.Death.Tick.Once(45, [&] {
    if (auto r = resource::CurrentMusicPlayer.SetMusic("night", "dead"); !r) {
      result = engine::Fail(engine::Wrapf(r.error(), "failed to play music"));
    }
  });
  return result;
}

void Night::drawGameover(engine::Image& screen) const {
  // The counts split the scene: 1 to 45 show the death mask, 46 onward the backdrop with its
  // interface, and 45 to 89 a black cover that thins out. At count 0 nothing is drawn.
  const std::int64_t t = state.Death.Tick.Elapsed();
  if (t >= 1 && t <= 45) deathMask.Draw(screen, constant::pixel::NightOption());
  if (t >= 46) {
    auto shop = cakeMap.find("shop-around");
    // Night 3 uses the shop picture, dimmed by black at alpha 100, in place of deathBG. The ID is
    // tested again in the else branch, so night 3 without that cake loaded gets no backdrop at
    // all, yet still gets the interface.
    if (state.ID == 3 && shop != cakeMap.end()) {
      shop->second.Draw(screen, constant::pixel::NightOption());
      screen.FillRect(0, 0, float(screenW()), float(screenH()), engine::Color{0, 0, 0, 100});
    } else if (state.ID != 3) {
      deathBG.Draw(screen, constant::pixel::NightOption());
    }
    drawGameoverInterface(screen);
  }
  // This comes last so that the black also covers the interface. Alpha runs from 255 at count 45
  // through 130 at count 67 to 5 at count 89, and hides the cut from the mask to the backdrop.
  if (t >= 45 && t <= 89) {
    const int a = int(255 * (1 - double(t - 45) / 45));
    screen.FillRect(0, 0, float(screenW()), float(screenH()), engine::Color{0, 0, 0, std::uint8_t(a)});
  }
}

void Night::drawGameoverInterface(engine::Image& screen) const {
  // The quote picture is placed in night units and the discarded picture in day units, so the two
  // pairs of coordinates cannot be compared directly.
  auto qo = constant::pixel::NightOption();
  qo.geom.Translate(NightPixelf(45).ToFloat64(), NightPixelf(60).ToFloat64());
  screen.DrawImage(deathQuote, qo);
  drawAt(screen, discarded, 338, 120, 1);

  const engine::Color white{255, 255, 255, 255};
  centred(screen, resource::GetScold(state.Death.Reason).Quote, font, util::fontutil::LAYOUT_LARGE, screenW() / 2,
          double(screenH() / 2), &white);

  auto bo = constant::pixel::DayOption();
  // The effect is placed from its origin at (405, 380), while the label is placed by its middle at
  // (480, 405); moving the button means changing both pairs.
  bo.geom.Translate(dp(405), dp(380));
  resetButtonEffect.Draw(screen, bo);
  centred(screen, util::GetLocalizedText("nav", "retry"), font, util::fontutil::LAYOUT_LARGE, dp(480), dp(405),
          state.IsResetHovered() ? &white : &kGrey);
  util::debugprint::Add(state.Death.Tick.GetState(), state.Death.Tick.Elapsed());
}

// ---------------------------------------------------------------- intro and pause

void Night::drawIntro(engine::Image& screen) const {
  const bool fading = state.IntroTick.GetState() == "fading";
  std::int64_t dy = 0;
  if (fading) {
    // A quarter sine wave carries dy from 0 to the full bar height over 45 ticks, fast at first
    // and then easing. At count 15 the sine is 0.5, so the bars have given up half their height.
    // Past 45 the sine falls again and the bars would grow back, so the fading stage has to end by
    // then.
    dy = std::int64_t(std::floor(std::sin(state.IntroTick.Elapsedf() * std::numbers::pi / 2 / 45) * dp(120)));
  }
  // Both bars lose dy of height: the upper one shrinks towards the top edge, and the lower one
  // starts at screenH() - h and so sinks. The title moves up by dy and the nav words down by dy,
  // which keeps them in step with the edges of the bars.
  const std::int64_t h = DayPixel(120).ToInt() - dy;
  const float w = float(screenW());
  screen.FillRect(0, 0, w, float(h), kBlack);
  centred(screen, nightTitle(), font, util::fontutil::LAYOUT_NORMAL, screenW() / 2, dp(60) - double(dy), nullptr);
  screen.FillRect(0, float(screenH() - h), w, float(h), kBlack);
  drawNavs(screen, layout::night::IntroNavs(), state.HoveredIntroNav, font, double(dy));

  const std::int64_t t = state.Tick.Elapsed();
  // The prompt waits for count 240 and then changes every 60 ticks: 240 to 299 shown, 300 to 359
  // hidden, 360 shown again. It follows the night's own tick, not IntroTick, and is dropped as
  // soon as the fade begins.
  if (t >= 240 && (t / 60) % 2 == 0 && !fading) {
    const char* key = util::input::UsingGamepad() ? "gamepad-click_to_start" : "mouse-click_to_start";
    centred(screen, util::GetLocalizedText("night", key), font, util::fontutil::LAYOUT_NORMAL, screenW() / 2,
            NightPixelf(90).ToFloat64(), &kGlow);
  }
}

void Night::drawPause(engine::Image& screen) const {
  // These bars have the resting size of the intro's bars but never slide, hence the 0 passed to
  // drawNavs for dy.
  const double h = dp(120);
  const float w = float(screenW());
  const engine::Color white{255, 255, 255, 255};
  screen.FillRect(0, 0, w, float(h), kBlack);
  centred(screen, nightTitle(), font, util::fontutil::LAYOUT_NORMAL, screenW() / 2, dp(60), &white);
  screen.FillRect(0, float(double(screenH()) - h), w, float(h), kBlack);
  drawNavs(screen, layout::night::PauseNavs(), state.HoveredPauseNav, font, 0);
  centred(screen, util::GetLocalizedText("night", "paused"), font, util::fontutil::LAYOUT_NORMAL, screenW() / 2,
          double(screenH()) / 2, &white);
}

// ---------------------------------------------------------------- header

void Night::drawHeader(engine::Image& screen) const {
  // Without control there is nothing to press, so icons and gamepad hints are left out together.
  if (!state.IsControllable()) return;
  // An icon is lit while hovered and also while its function is engaged, so skipping stays visible
  // after the pointer has moved away.
  const bool skipOn = state.IsSkipButtonHovered() || state.IsSkipping;
  const bool pauseOn = state.IsPauseButtonHovered() || state.IsPaused;
  // A lit icon is the active animation at full strength; at rest it is the still picture at half
  // strength. Both use the same corner, so the icon does not jump when it changes.
  const auto icon = [&](const uiButton& b, bool on, double x) {
    if (on) {
      auto o = constant::pixel::DayOption();
      o.geom.Translate(dp(x), dp(10));
      b.active.Draw(screen, o);
    } else {
      drawAt(screen, b.normal, x, 10, 0.5f);
    }
  };
  icon(skipButton, skipOn, 884);
  icon(pauseButton, pauseOn, 922);

  const auto& type = util::input::CurrentGamepadType();
  if (!util::input::UsingGamepad() || type.empty()) return;
  // The maps are searched with find, so a gamepad type that has no icons loaded just shows no
  // hint. The hints take their strength from the same two flags as the icons beside them.
  auto gx = gamepadXIcon.find(type);
  auto gs = gamepadStartIcon.find(type);
  if (gx != gamepadXIcon.end()) drawAt(screen, gx->second.normal, 872, 34, skipOn ? 1.0f : 0.5f);
  if (gs != gamepadStartIcon.end()) drawAt(screen, gs->second.normal, 910, 34, pauseOn ? 1.0f : 0.5f);
}

}  // namespace game::drawer::night
