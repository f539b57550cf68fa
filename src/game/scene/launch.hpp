// The language menu, the first scene of every run. Its rules live here; the
// state holds only the choice.
#pragma once

#include <optional>
#include <string>

#include "game/drawer/launch/launch.hpp"
#include "game/scene/scene.hpp"
#include "game/state/launch/launch.hpp"
#include "game/tick/tick.hpp"

namespace game::scene {

class Launch : public Scene {
 public:
  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;

  const state::launch::Launch& State() const { return state; }
  int CursorPos = 0;

 private:
  engine::Result<void> updateLanguageMenu(SceneManager& game);
  std::string getHoveredOptionID() const;

  tick::State submitTick;
  std::optional<drawer::launch::Launch> drawer;
  state::launch::Launch state;
  // The tick on which the pad gave way to the mouse reports no row.
  bool switchedThisTick = false;
};

}  // namespace game::scene
