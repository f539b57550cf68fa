// The interface sounds every screen uses, loaded once.
#pragma once

#include "engine/error.hpp"
#include "game/util/fx.hpp"

namespace game::fx {

extern util::FX Hover;
extern util::FX Submit;
extern util::FX Select;
extern util::FX Cancel;
extern util::FX Skip;

// Set once all five are loaded.
extern bool IsLoaded;

// Loads the five in order; the first error stops the load, unchanged.
engine::Result<void> Load();

}  // namespace game::fx
