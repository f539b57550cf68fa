// Draws the night and plays its sounds from a copy of the night state: the
// night picture with its expressions, the desk slide, the death flash and the
// skip noise; the whispered glyphs and the floating answer words; the
// game-over, intro and pause screens and the header icons.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/cake/cake.hpp"
#include "game/layout/day/day.hpp"
#include "game/layout/night/night.hpp"
#include "game/state/night/night.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"
#include "game/util/fx.hpp"
#include "game/util/input/input.hpp"
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"
#include "game/windowdrawer/menudrawer/menudrawer.hpp"

namespace game::drawer::night {

struct uiButton {
  engine::Image normal;     // at rest
  util::Animation active;   // hovered or engaged
};

class Night {
 public:
  // One tick with a fresh copy of the state.
  engine::Result<void> Update(const state::night::Night& s);
  void Draw(engine::Image& screen) const;

  // What tests look at.
  const state::night::Night& State() const { return state; }
  const std::string& ActualCake() const { return actualCake; }
  const std::vector<std::string>& CakeActions() const { return cakeActions; }
  const std::map<std::string, cake::Cake>& Cakes() const { return cakeMap; }
  const std::map<std::string, util::FX>& ScriptSounds() const { return fxMap; }
  std::int64_t WhisperFloatedOutAt() const { return whisperFloatedOutAt; }
  const std::vector<util::Animation>& CandidateEffects() const { return candidateEffects; }
  const std::string& LastShownMsg() const { return lastShownMsg; }
  bool HasExitConfirm() const { return exitConfirm.has_value(); }
  const windowdrawer::confirmdrawer::Confirm* ExitConfirmDrawer() const {
    return exitConfirm ? &*exitConfirm : nullptr;
  }
  const util::Animation& SkipActive() const { return skipButton.active; }
  const util::Animation& DeathMask() const { return deathMask; }
  const util::Animation& DeathBG() const { return deathBG; }
  const util::Animation& ResetButtonEffect() const { return resetButtonEffect; }
  const engine::Image& DeathQuote() const { return deathQuote; }
  const engine::Image& Discarded() const { return discarded; }

  // Where candidate i stands this frame (without the hover jitter) in screen
  // pixels, and its colour; false when it is not drawn.
  bool CandidatePlace(std::size_t i, double* cx, double* cy) const;
  engine::Color CandidateColor(const resource::CandidateID& id) const;

 private:
  friend engine::Result<Night> NewNight();

  void playUIFX(const state::night::Night& s) const;
  engine::Result<void> updateBackground();
  void updateWhisper();
  engine::Result<void> updateCandidates();
  engine::Result<void> updateGameover();
  engine::Result<void> playScriptFX();

  void drawBackground(engine::Image& screen) const;
  void drawDeathFlash(engine::Image& screen) const;
  void drawSkipNoise(engine::Image& screen) const;
  void drawWhisper(engine::Image& screen) const;
  void drawCandidates(engine::Image& screen) const;
  void drawGameover(engine::Image& screen) const;
  void drawGameoverInterface(engine::Image& screen) const;
  void drawIntro(engine::Image& screen) const;
  void drawPause(engine::Image& screen) const;
  void drawHeader(engine::Image& screen) const;
  std::string nightTitle() const;
  double candidateRate() const;

  state::night::Night state;
  windowdrawer::menudrawer::Menu menu;
  std::optional<windowdrawer::confirmdrawer::Confirm> exitConfirm;
  std::vector<engine::Glyph> glyphs;
  std::int64_t whisperFloatedOutAt = 0;
  std::vector<util::Animation> candidateEffects;
  util::Animation resetButtonEffect;
  util::Animation deathBG;
  util::Animation deathMask;
  engine::Image deathQuote;
  engine::Image discarded;
  uiButton skipButton;
  uiButton pauseButton;
  std::map<util::input::GamepadType, uiButton> gamepadXIcon;
  std::map<util::input::GamepadType, uiButton> gamepadStartIcon;
  tick::State answerTick;
  tick::State hoverTick;
  std::map<std::string, cake::Cake> cakeMap;
  std::string actualCake;
  std::map<std::string, util::FX> fxMap;
  std::string lastShownMsg;
  engine::Face font;
  util::FX orihaVoice;
  layout::day::HeaderNav lastHoveredIntroNav;
  layout::night::PauseNav lastHoveredPauseNav;
  std::string lastHoveredHeaderIcon;

  // Read from the state's own queries once per update, so a frame needs no
  // interpreter call.
  std::vector<std::string> cakeActions;
  bool messageEmpty = true;
  resource::CandidateID hovered;
};

engine::Result<Night> NewNight();

}  // namespace game::drawer::night
