#include "game/state/preface/preface.hpp"

#include "engine/log.hpp"
#include "game/savedata/runs.hpp"
#include "game/savedata/savedata.hpp"
#include "game/util/input/input.hpp"

namespace game::state::preface {

bool Preface::Update() {
  if (!isLoaded) {
    auto marker = savedata::CheckAbnormalEnd();
    // This start's own find asks even where its marker could not be written.
    const bool unseen = savedata::TakeUnseenEndOffer();
    // A check that fails counts as no marker.
    if (!marker) engine::LogLine(marker.error().Message());
    if (unseen || (marker && *marker)) ConfirmLoadAutosave = windowstate::confirmstate::New("loadautosave");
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
