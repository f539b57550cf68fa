// The opening narration between the preface and the title screen.
#pragma once

#include <optional>

#include "game/drawer/intro/intro.hpp"
#include "game/scene/scene.hpp"
#include "game/state/intro/intro.hpp"

namespace game::scene {

class Intro : public Scene {
 public:
  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;

  const state::intro::Intro& State() const { return state; }

 private:
  state::intro::Intro state;
  std::optional<drawer::intro::Intro> drawer;
};

}  // namespace game::scene
