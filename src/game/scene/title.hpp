// The title screen: a new game, a slot load, the settings or the end of the run.
#pragma once

#include <optional>

#include "game/drawer/title/title.hpp"
#include "game/scene/scene.hpp"
#include "game/state/title/title.hpp"

namespace game::scene {

class Title : public Scene {
 public:
  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;

  const state::title::Title& State() const { return state; }
  const drawer::title::Title* Drawer() const { return drawer ? &*drawer : nullptr; }

 private:
  state::title::Title state;
  std::optional<drawer::title::Title> drawer;
};

}  // namespace game::scene
