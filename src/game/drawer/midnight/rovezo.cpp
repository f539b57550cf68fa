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
  return rovezo->Update(*state.Rovezo);
}

void Midnight::drawRovezo(engine::Image& screen) const {
  if (rovezo) rovezo->Draw(screen);
}

}  // namespace game::drawer::midnight
