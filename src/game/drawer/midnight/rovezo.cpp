// Where the minigame's drawer joins the phone's: made with it, updated and
// drawn while the minigame's screen is on top. Nothing to draw until the
// minigame is in.
#include "game/drawer/midnight/midnight.hpp"

namespace game::drawer::midnight {

engine::Result<void> Midnight::initRovezo() { return {}; }
engine::Result<void> Midnight::updateRovezo() { return {}; }
void Midnight::drawRovezo(engine::Image&) const {}

}  // namespace game::drawer::midnight
