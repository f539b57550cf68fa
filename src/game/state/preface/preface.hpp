// The preface's rules: the abnormal-end question, then the content notice and
// the two logos, each left with the scene-change key.
#pragma once

#include <optional>

#include "game/tick/tick.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"

namespace game::state::preface {

using TitleStep = int;
inline constexpr TitleStep TitleStepPreface = 0;
inline constexpr TitleStep TitleStepTeamLogos = 1;

struct Preface {
  // True on the tick the preface is over.
  bool Update();

  bool isLoaded = false;
  // The open "loadautosave" question, if any.
  std::optional<windowstate::confirmstate::Confirm> ConfirmLoadAutosave;
  TitleStep Step = TitleStepPreface;
  // Ticks in the current step or logo.
  tick::Tick StepTick;
  int CurrentLogoIndex = 0;
};

}  // namespace game::state::preface
