/*
 * Loads the state from the save record, builds a drawer for the same ID, then updates both on each
 * tick. Once the state names a destination, the scene is saved and left.
 */
#include "game/scene/midnight.hpp"

#include "game/scene/scenemanager.hpp"

namespace game::scene {

engine::Result<void> Midnight::Update(SceneManager& game) {
  if (!state.IsLoaded) {
    // The ID goes in before Load, and the drawer below is built from the state's copy of it.
    state.ID = ID;
    if (auto r = state.Load(game.SaveData); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load midnight state"));
  }
  if (!drawer) {
    auto d = drawer::midnight::NewMidnight(state.ID);
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create midnight drawer"));
    drawer = std::make_unique<drawer::midnight::Midnight>(std::move(*d));
  }
  if (auto r = state.Update(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update midnight state"));
  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update midnight drawer"));

  if (auto dest = state.Destination()) {
    // Saving comes before GoTo, so a failed save keeps the scene from being left. The return below
    // also skips the menu's save on this tick.
    if (auto r = game.Save(*this, dest->SceneName, dest->ID, dest->Variant); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to save scene after scene transition"));
    }
    game.GoTo(dest->SceneName, dest->ID, dest->Variant);
    return {};
  }
  game.HandleSaveFromMenu(state.MenuWindow);
  return {};
}

void Midnight::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
