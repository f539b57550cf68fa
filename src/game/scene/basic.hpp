// The story scene: joins the story state and its drawer, and leaves for the
// script's destination through the scene manager's save.
#pragma once

#include <memory>
#include <string>

#include "game/drawer/basic/basic.hpp"
#include "game/scene/scene.hpp"
#include "game/state/basic/basic.hpp"

namespace game::scene {

class Basic : public Scene, public Savable, public QuickSavable {
 public:
  explicit Basic(std::string id) : ID(std::move(id)) {}

  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;
  void Save(savedata::Data& record) override { state.Save(record); }
  void QuickSave(savedata::Data& record) override { state.QuickSave(record); }

  const state::basic::Basic& State() const { return state; }
  const drawer::basic::Basic* Drawer() const { return drawer.get(); }

  std::string ID;

 private:
  std::unique_ptr<drawer::basic::Basic> drawer;
  state::basic::Basic state;
};

}  // namespace game::scene
