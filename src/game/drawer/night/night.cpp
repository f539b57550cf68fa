#include "game/drawer/night/night.hpp"

namespace game::drawer::night {

engine::Result<Night> NewNight() { return Night{}; }

engine::Result<void> Night::Update(const state::night::Night& s) {
  state = s;
  return {};
}

void Night::Draw(engine::Image& screen) const { (void)screen; }

}  // namespace game::drawer::night
