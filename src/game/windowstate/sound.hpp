// The interface sounds of the windows all start here, so that a test can
// listen to which ones play.
#pragma once

#include <functional>

#include "game/util/fx.hpp"

namespace game::windowstate {

using SoundListener = std::function<void(const util::FX&)>;

// Called with each sound before it plays; empty to stop listening.
void SetSoundListener(SoundListener listener);

void Play(const util::FX& sound);

}  // namespace game::windowstate
