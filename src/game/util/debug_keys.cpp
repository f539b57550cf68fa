// The development keys read the engine's input; kept apart from the rest of
// the debug aids, which need no engine.
#include "engine/input.hpp"
#include "game/util/debug.hpp"

namespace game::util {

bool DebugSkipToNextScene() { return IsDebug() && engine::KeyPressDuration(engine::Key::Q) == 1; }

bool DebugToggleHideSpoilerMode() { return IsDebug() && engine::IsKeyJustReleased(engine::Key::P); }

}  // namespace game::util
