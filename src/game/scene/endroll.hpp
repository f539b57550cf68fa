// The credits roll after an ending; it leads to the preface or to a
// post-ending story scene and saves nothing.
#pragma once

#include <optional>

#include "game/drawer/endroll/endroll.hpp"
#include "game/scene/scene.hpp"
#include "game/state/endroll/endroll.hpp"

namespace game::scene {

class Endroll : public Scene {
 public:
  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;

  const state::endroll::Endroll& State() const { return state; }

 private:
  state::endroll::Endroll state;
  std::optional<drawer::endroll::Endroll> drawer;
};

}  // namespace game::scene
