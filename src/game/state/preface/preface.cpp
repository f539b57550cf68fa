#include "game/state/preface/preface.hpp"

#include "game/savedata/savedata.hpp"
#include "game/util/input/input.hpp"

namespace game::state::preface {

bool Preface::Update() {
  if (!isLoaded) {
    // Held while it is asked: no other copy's preface asks about the same end.
    if (savedata::ClaimAbnormalEnd()) ConfirmLoadAutosave = windowstate::confirmstate::New("loadautosave");
    isLoaded = true;
  }
  if (ConfirmLoadAutosave) {
    ConfirmLoadAutosave->Update();
    return false;
  }
  StepTick.Advance(1);
  if (!util::input::IsSceneChangeKeyJustReleased()) return false;
  StepTick.Reset();
  if (Step == TitleStepPreface) {
    Step = TitleStepTeamLogos;
    CurrentLogoIndex = 0;
    return false;
  }
  if (CurrentLogoIndex == 0) {
    CurrentLogoIndex = 1;
    return false;
  }
  return true;
}

}  // namespace game::state::preface
