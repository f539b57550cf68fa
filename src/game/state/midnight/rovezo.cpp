// Where the minigame application joins the phone: newRovezo when the home
// screen opens it, updateRovezo for each tick of its screen (the phone leaves
// the music to it). Until the minigame is in, its screen only goes back.
#include "game/state/midnight/midnight.hpp"
#include "game/util/uitext.hpp"

namespace game::state::midnight {

void Midnight::newRovezo() {}

engine::Result<void> Midnight::updateRovezo(Level& level) {
  if (level.Footers.empty()) {
    Footer back;
    back.Label = util::GetLocalizedText("settings", "back");
    back.IsBack = true;
    level.Footers = {Footer{}, Footer{}, back};
  }
  handleDisplayInput();
  return {};
}

}  // namespace game::state::midnight
