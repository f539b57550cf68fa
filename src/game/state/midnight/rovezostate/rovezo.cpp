/*
 * Runs the minigame's title and play stage, one Update per tick. Update stores whether input is to
 * be ignored, renews the record, and then hands over to the menu or the stage according to Mode.
 * Changing Mode is all a switch needs: the next update finds a stage with the wrong ID and builds
 * the right one, so a retry goes through the title and starts on a fresh stage. Lives, high score
 * and the cleared mark are written straight into the record behind Stats.
 */
#include "engine/input.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/music.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"
#include "game/util/debug.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace game::state::midnight::rovezostate {

namespace {

engine::Result<void> PlayMusic(const char* id) {
  if (auto r = resource::CurrentMusicPlayer.SetMusic("midnight", id); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to fade out and play new music"));
  }
  return {};
}

}  // namespace

Controls Rovezo::readControls() const {
  Controls c;
  // Deafness covers the jump but not the debug warp.
  c.JumpJustPressed = !deaf && util::input::IsForwardJustPressed();
  c.WarpJustReleased = util::IsDebug() && engine::IsKeyJustReleased(engine::Key::A);
  return c;
}

bool Rovezo::forwardReleased() const { return !deaf && util::input::IsForwardJustReleased(); }

bool Rovezo::IsLaunchable() const { return Stats != nullptr && Stats->Life > 0; }

std::string Rovezo::Footer1Label() const {
  if (Mode == ModeIndex) return util::GetLocalizedText("settings", "enter");
  if (Stage && Stage->Player && Stage->Player->Dead) return util::GetLocalizedText("rovezo", "retry");
  return util::GetLocalizedText("rovezo", "jump");
}

engine::Result<void> Rovezo::Update(bool deaf) {
  // Has to be set before the mode's update, which reads it through readControls and
  // forwardReleased.
  this->deaf = deaf;
  Tick.Advance(1);
  renewStats();
  if (Mode == ModeIndex) {
    if (auto r = PlayMusic("rovezo_index"); !r) return r;
    if (auto r = updateMenu(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update menu"));
  } else if (Mode == ModeStage) {
    if (auto r = updateStage(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update stage"));
  }
  return {};
}

void Rovezo::renewStats() {
  if (!Stats) return;
  // Lives are refilled when the record belongs to another ID, so a new controller for the same ID
  // goes on with the lives left. The high score and the cleared mark are kept.
  if (Stats->ID != ID) {
    Stats->Life = 3;
    Stats->ID = ID;
  }
  if (!Stage) return;
  // Before the stage moves on: the update after the one that reached the
  // clear, once per clear.
  if (Stage->JustCleared()) {
    Stats->Cleared = true;
    platform::SetAchievement("ROVEZO_MASTER");
  }
}

engine::Result<void> Rovezo::updateMenu() {
  // The title stage still gets this tick's update; the play stage is built in the next one. With
  // no lives left the release does nothing.
  if (forwardReleased() && IsLaunchable()) Mode = ModeStage;
  if (!Stage || Stage->ID != "index") {
    auto s = newIndexStage();
    if (!s) return engine::Fail(engine::Wrapf(s.error(), "failed to create new index stage"));
    Stage = *s;
  }
  if (auto r = Stage->update(readControls()); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to update index stage"));
  }
  return {};
}

engine::Result<void> Rovezo::updateStage() {
  if (!Stage || Stage->ID != "normal") {
    auto s = newNormalStage();
    if (!s) return engine::Fail(engine::Wrapf(s.error(), "failed to create new stage"));
    Stage = *s;
  }
  if (auto r = Stage->update(readControls()); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update stage"));
  auto& p = Stage->Player;
  // Dead stays set while the stage is shown, so the flag keeps one death from costing a life every
  // tick. The high score is compared here alone, at the height where the runner died.
  if (p && p->Dead && !p->DeathDataUpdated) {
    if (Stats) {
      --Stats->Life;
      if (Stage->Centimeter() > Stats->HighScore) Stats->HighScore = Stage->Centimeter();
    }
    p->DeathDataUpdated = true;
  }
  if (auto r = updateSound(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update sound"));
  // Between the goal and the clear, 170 ticks later, forward does not leave the stage. The release
  // that leaves is not also taken as a start, since the title first reads input in the next
  // update.
  if (Stage->Cleared() || (p && p->Dead)) {
    if (forwardReleased()) Mode = ModeIndex;
  } else if (Stage->KilledOrihaTick.GetState().empty()) {
    // From the goal on the stage music fades out and stays silent; asked for
    // again once the fade has closed it, it would start anew.
    if (auto r = PlayMusic("rovezo_stage"); !r) return r;
  }
  return {};
}

engine::Result<void> Rovezo::updateSound() {
  // A death cuts the music off, whereas the goal fades it out.
  if (Stage->Player && Stage->Player->Dead) {
    if (auto r = resource::CurrentMusicPlayer.Close(); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to close music player"));
    }
  }
  const auto& goal = Stage->KilledOrihaTick;
  if (!goal.GetState().empty()) {
    // The goal timer moves by one per update, so each of these equal tests holds in one update
    // only. Stage::update advances it before the runner moves, so the fade starts in the update
    // after the goal is reached.
    if (goal.Elapsed() == 1) resource::CurrentMusicPlayer.FadeOut();
    if (goal.Elapsed() == 60) Stage->FXTick.Change("rovezo_paper");
    if (goal.Elapsed() == CLEAR_TICKS) Stage->FXTick.Change("rovezo_clear");
  }
  return {};
}

}  // namespace game::state::midnight::rovezostate
