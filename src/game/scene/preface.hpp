// The preface: the abnormal-end question, the content notice and the logos,
// between the language menu and the opening narration.
#pragma once

#include <optional>

#include "game/drawer/preface/preface.hpp"
#include "game/scene/scene.hpp"
#include "game/state/preface/preface.hpp"

namespace game::scene {

class Preface : public Scene {
 public:
  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;

  const state::preface::Preface& State() const { return state; }
  const drawer::preface::Preface* Drawer() const { return drawer ? &*drawer : nullptr; }

 private:
  state::preface::Preface state;
  std::optional<drawer::preface::Preface> drawer;
  bool triedLoadingAutosave = false;
};

}  // namespace game::scene
