// Kept apart from the rest of the glue: it is the one piece that asks the
// run loop for its rate.
#include "engine/run.hpp"
#include "game/platform/platform.hpp"

namespace game::platform {

engine::Result<void> Update() { return UpdateAtRate(engine::TPS()); }

}  // namespace game::platform
