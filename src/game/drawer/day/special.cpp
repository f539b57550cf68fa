// Interrupt overlays, the shift pictures, cut-ins, the intro card and the
// open scene with the title character's slide, red flash and death mask.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

#include "game/drawer/day/day.hpp"
#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/timefmt.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::day {

namespace {

using constant::pixel::DayOption;
using constant::pixel::DayPixel;
using constant::pixel::NightOption;

// Ticks for each half of the interrupt fade: out during 0 to 59, in during 60 to 119, nothing
// drawn after that.
constexpr std::int64_t kFadeHalf = 60;
// The comparison is strict, so the shut picture first appears at tick 31 after the message is
// complete.
constexpr int kCutinShutAfter = 30;
// Counted on gameOverTick, as is the flash, which therefore covers ticks 45 to 89.
constexpr std::int64_t kMaskStart = 45;
constexpr std::int64_t kFlashLength = 45;

// Height follows from width at 960 to 540, so a width of 1280 gives 720.
double screenH() { return double(constant::pixel::ScreenWidth()) * 540.0 / 960.0; }

// The size test must come first: with a suffix longer than the string, the unsigned subtraction
// would wrap around.
bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void Day::drawInterrupt(engine::Image& screen) const {
  const auto& it = state.InterruptTick;
  if (it.GetState() == "fade") {
    const std::int64_t c = it.Elapsed();
    if (c < kFadeHalf) {
      util::DrawFadeOut(screen, it, int(kFadeHalf), 3);
    } else if (c < 2 * kFadeHalf) {
      // The clock is moved back by the first half, so interrupt tick 75 is tick 15 of the fade-in.
      util::DrawFadeIn(screen, it.Sub(kFadeHalf), int(kFadeHalf), 3);
    }
  } else if (it.GetState() == "swallow") {
    screen.FillRect(0, 0, float(constant::pixel::ScreenWidth()), float(screenH()), engine::Color{0, 0, 0, 255});
  }
}

void Day::updateShift() {
  // Items that are absent advance too, which keeps all the layers in step when one appears later.
  for (auto& [key, anim] : shiftAnimation) anim.Update(1);
}

// The order of keys is the order of painting: the background first, then the present items as the
// inventory lists them. Keys without an animation are skipped, and every layer is raised by 35 day
// units.
void Day::drawShift(engine::Image& screen) const {
  const double s = constant::pixel::DayScale();
  std::vector<std::string> keys = {"bg"};
  for (const auto& item : state.Inventory) {
    if (item.IsPresent) keys.push_back(item.ID);
  }
  for (const auto& key : keys) {
    auto it = shiftAnimation.find(key);
    if (it == shiftAnimation.end()) continue;
    auto o = DayOption();
    o.geom.Translate(0, -35 * s);
    it->second.Draw(screen, o);
  }
}

// Loads a cut-in when its name changes and keeps it while the name stays the same. An empty name
// frees it and is remembered as well, so the same cut-in shown again later is loaded anew.
engine::Result<void> Day::updateCutIn() {
  const std::string& name = state.CutIn;
  if (name.empty()) {
    cutin_.reset();
  } else if (name != lastCutin) {
    auto normal = util::NewAnimation("images/cutins/" + name, 3, true);
    if (!normal) {
      lastCutin = name;
      return engine::Fail(normal.error());
    }
    struct cutin c;
    c.normal = std::move(*normal);
    if (endsWith(name, "-vocal")) {
      // "-vocal" has 6 characters, so "a-vocal" looks for its closed-mouth partner in "a-shut".
      // Names without that ending have no partner and play a single animation.
      auto shut = util::NewAnimation("images/cutins/" + name.substr(0, name.size() - 6) + "-shut", 3, true);
      if (!shut) {
        lastCutin = name;
        return engine::Fail(shut.error());
      }
      c.shut = std::move(*shut);
    }
    cutin_ = std::move(c);
  }
  if (cutin_) {
    cutin_->normal.Update(1);
    // Both animations advance even though one is drawn, so switching between them keeps the same
    // phase.
    if (cutin_->shut) cutin_->shut->Update(1);
    if (state.ShouldMessageFullyShown) {
      cutin_->shutTick.Advance(1);
    } else {
      // Each message that is still being revealed starts the count again, so the mouth shuts only
      // after an unbroken wait.
      cutin_->shutTick.Reset();
    }
  }
  lastCutin = name;
  return {};
}

void Day::drawCutIn(engine::Image& screen) const {
  if (!cutin_) return;
  const std::int64_t W = constant::pixel::ScreenWidth();
  const auto d = [](std::int64_t v) { return DayPixel(v).ToInt(); };
  // Centres a square of 260 day units across the screen, and vertically between 56 and 370. At
  // scale 1 with a width of 960 this gives x = 350 and y = (56 + 370 - 260) / 2 = 83.
  const std::int64_t x = (W - d(260)) / 2;
  const std::int64_t y = (d(56) + d(370) - d(260)) / 2;
  auto o = DayOption();
  o.geom.Translate(double(x), double(y));
  const bool shut = cutin_->shut && cutin_->shutTick.Elapsed() > kCutinShutAfter;
  (shut ? *cutin_->shut : cutin_->normal).Draw(screen, o);
}

void Day::drawIntro(engine::Image& screen) const {
  if (introBG) introBG->Draw(screen, DayOption());
  // The date appears from tick 5 and is gone as soon as the card goes into "out".
  if (state.IntroTick.Elapsed() > 4 && state.IntroTick.GetState() != "out") {
    const std::int64_t W = constant::pixel::ScreenWidth();
    auto o = util::fontutil::Option(1);
    o.primary = engine::Align::Center;
    o.secondary = engine::Align::Center;
    o.geom.Translate(double(W / 2), double(std::int64_t(screenH()) / 2));
    engine::DrawText(screen, util::FormatTime(state.Date, util::GetLocalizedText("day", "date_format")), font, o);
  }
}

// Drives the same bgTick as updateBackground, so running both in one frame would advance it twice.
engine::Result<void> Day::updateOpen() {
  orihaSlideEffect.Update();
  if (auto r = updateOriha(isCharacterTalking("oriha")); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to update oriha"));
  }
  const std::string id = fmt::format("{}", state.BG.ScriptID);
  if (bgTick.GetState() != id) bgTick.Change(id);
  bgTick.Advance(1);
  if (util::IsDebug()) util::debugprint::Add("gameOverTick:", gameOverTick.Elapsed());
  return {};
}

// Starts the game-over clock on the first "gameover" interrupt, then builds the list of actions
// for the title character. Once started, the clock runs on even after the interrupt clears, and
// this code never stops it.
engine::Result<void> Day::updateOriha(bool talking) {
  const std::string& interrupt = state.InterruptTick.GetState();
  if (interrupt == "gameover" && gameOverTick.GetState().empty()) gameOverTick.Change("1");
  if (!gameOverTick.GetState().empty()) gameOverTick.Advance(1);
  // Placed after the clock, so black frames freeze the character but not the game-over timing.
  if (state.IsBlackFramePlaying) return {};

  std::vector<std::string> actions = {"default", "exp-" + state.OpenExpression + (talking ? "-vocal" : "-shut"),
                                      "pose-" + state.OpenPose};
  if (!state.Prey.empty()) actions.push_back("prey-" + state.Prey);
  if (!interrupt.empty()) {
    actions.push_back("int-" + interrupt);
  } else if (!gameOverTick.GetState().empty()) {
    // Keeps the game-over action going once the interrupt itself is gone. Any other interrupt
    // takes its place while it lasts.
    actions.push_back("int-gameover");
  }
  // The mask stays on its first frame until drawOpen begins to show it.
  if (!gameOverTick.GetState().empty() && gameOverTick.Elapsed() >= kMaskStart) deathMask.Update(1);
  if (util::IsDebug()) util::debugprint::AddLine("oriha: " + fmt::format("{}", fmt::join(actions, " ")));
  return openCake.Update(actions, 1);
}

void Day::drawOpen(engine::Image& screen) const {
  if (state.OpenPose == "black" || state.IsBlackFramePlaying) return;
  auto o = NightOption();
  orihaSlideEffect.Apply(o);
  openCake.Draw(screen, o);
  if (gameOverTick.GetState().empty()) return;
  const std::int64_t c = gameOverTick.Elapsed();
  if (c >= kMaskStart && c < kMaskStart + kFlashLength) {
    const double e = double(c - kMaskStart);
    // The flash fades in a straight line: 255 at tick 45, 130 at tick 67 and 5 at tick 89. Red and
    // alpha get the same value and sink together.
    const auto a = std::uint8_t(std::floor(255.0 * (1.0 - e / double(kFlashLength))));
    screen.FillRect(0, 0, float(constant::pixel::ScreenWidth()), float(screenH()), engine::Color{a, 0, 0, a});
  }
  // Drawn after the flash, so the mask stands out above the red, and it remains once the flash has
  // ended.
  if (c >= kMaskStart) deathMask.Draw(screen, NightOption());
}

}  // namespace game::drawer::day
