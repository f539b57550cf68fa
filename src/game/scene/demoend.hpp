// The demo-end card: offers a save, rolls the credits and starts a new game
// at the preface.
#pragma once

#include <optional>

#include "game/drawer/demoend/demoend.hpp"
#include "game/scene/scene.hpp"
#include "game/state/demoend/demoend.hpp"

namespace game::scene {

class DemoEnd : public Scene, public Savable {
 public:
  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;
  // The card has no part of its own in the record.
  void Save(savedata::Data&) override {}

 private:
  state::demoend::DemoEnd state;
  std::optional<drawer::demoend::DemoEnd> drawer;
};

// The exhibition-end card: one card in the current language until the
// scene-change key starts a new game at the preface.
class ExhibitionEndScene : public Scene {
 public:
  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;

 private:
  engine::Result<void> load();

  bool isLoaded = false;
  util::Animation card;
};

}  // namespace game::scene
