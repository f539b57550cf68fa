// Where the minigame application joins the phone: newRovezo when the home
// screen opens it, updateRovezo for each tick of its screen (the phone leaves
// the music to it).
#include "game/state/midnight/midnight.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace game::state::midnight {

void Midnight::newRovezo() { Rovezo = std::make_shared<rovezostate::Rovezo>(ID, &RovezoStats); }

engine::Result<void> Midnight::updateRovezo(Level& level) {
  if (!Rovezo) newRovezo();
  // The middle footer is a hint only: the minigame reads forward itself.
  Footer hint;
  hint.Label = Rovezo->Footer1Label();
  Footer back;
  back.Label = util::GetLocalizedText("settings", "back");
  back.IsBack = true;
  level.Footers = {Footer{}, hint, back};
  if (util::input::IsBackJustReleased() && !backLeftNav) newRovezo();
  // The phone's own entries take forward where they are pointed at, as every
  // other screen leaves it to them.
  if (auto r = Rovezo->Update(HoveredNav != NAV_NONE); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update rovezo"));
  handleDisplayInput();
  return {};
}

}  // namespace game::state::midnight
