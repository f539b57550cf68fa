// Where the minigame's drawer joins the phone's: made with it, updated and
// drawn while the minigame's screen is on top.
#include "game/drawer/midnight/midnight.hpp"
#include "game/drawer/midnight/rovezodrawer/rovezodrawer.hpp"

namespace game::drawer::midnight {

engine::Result<void> Midnight::initRovezo() {
  auto d = rovezodrawer::NewRovezo();
  if (!d) return engine::Fail(d.error());
  rovezo = *d;
  return {};
}

engine::Result<void> Midnight::updateRovezo() {
  if (!rovezo || !state.Rovezo) return {};
  // The phone's menu and quit question stop the phone before its screens:
  // the controller makes no update, and nothing of its picture or sound may
  // move on either. Its own tick tells, also in the ticks in which the window
  // opens (after the minigame's update) and closes (before it).
  const bool held = state.Rovezo == lastRovezo && state.Rovezo->Tick.Elapsed() == lastRovezoTick;
  lastRovezo = state.Rovezo;
  lastRovezoTick = state.Rovezo->Tick.Elapsed();
  if (held) {
    rovezo->Hold(*state.Rovezo);
    return {};
  }
  return rovezo->Update(*state.Rovezo);
}

void Midnight::drawRovezo(engine::Image& screen) const {
  if (rovezo) rovezo->Draw(screen);
}

}  // namespace game::drawer::midnight
