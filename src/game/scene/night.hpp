// The night scene: joins the night state and its drawer, retries after a
// death with a fresh state and drawer, and leaves for the script's
// destination through the scene manager's save.
#pragma once

#include <memory>
#include <string>

#include "game/drawer/night/night.hpp"
#include "game/scene/scene.hpp"
#include "game/state/night/night.hpp"

namespace game::scene {

class Night : public Scene, public Savable {
 public:
  Night(std::string id, std::string variant) : ID(std::move(id)), Variant(std::move(variant)) {}

  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;
  void Save(savedata::Data& record) override { state.Save(record); }

  const state::night::Night& State() const { return state; }
  const drawer::night::Night* Drawer() const { return drawer.get(); }
  // Where the scripts are read from; the asset tree when empty (tests).
  void SetLoader(std::shared_ptr<const script::NightLoader> loader) {
    loader_ = std::move(loader);
    state.Loader = loader_;
  }

  std::string ID;
  std::string Variant;

 private:
  state::night::Night state;
  std::unique_ptr<drawer::night::Night> drawer;
  std::shared_ptr<const script::NightLoader> loader_;
};

}  // namespace game::scene
