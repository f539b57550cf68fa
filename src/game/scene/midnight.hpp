// The midnight scene: joins the phone's state and drawer, and leaves for
// the next day, a chapter card, an ending or the title through the scene
// manager's save.
#pragma once

#include <memory>
#include <string>

#include "game/drawer/midnight/midnight.hpp"
#include "game/scene/scene.hpp"
#include "game/state/midnight/midnight.hpp"

namespace game::scene {

class Midnight : public Scene, public Savable {
 public:
  explicit Midnight(std::string id) : ID(std::move(id)) {}

  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;
  void Save(savedata::Data& record) override { state.Save(record); }

  const state::midnight::Midnight& State() const { return state; }
  state::midnight::Midnight& MutableState() { return state; }
  const drawer::midnight::Midnight* Drawer() const { return drawer.get(); }

  std::string ID;

 private:
  std::unique_ptr<drawer::midnight::Midnight> drawer;
  state::midnight::Midnight state;
};

}  // namespace game::scene
