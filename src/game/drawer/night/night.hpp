// Draws the night and plays its sounds from a copy of the night state.
#pragma once

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/state/night/night.hpp"

namespace game::drawer::night {

class Night {
 public:
  // One tick with a fresh copy of the state.
  engine::Result<void> Update(const state::night::Night& s);
  void Draw(engine::Image& screen) const;

  const state::night::Night& State() const { return state; }

 private:
  friend engine::Result<Night> NewNight();

  state::night::Night state;
};

engine::Result<Night> NewNight();

}  // namespace game::drawer::night
