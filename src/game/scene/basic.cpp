/*
 * Runs one tick of the story scene. The first Update also loads the state from the manager's
 * record and builds the drawer; after that the state advances before the drawer reads it, so both
 * show the same tick. Once the state names a destination, the scene saves and moves on through the
 * manager.
 */
#include "game/scene/basic.hpp"

#include "game/resource/music.hpp"
#include "game/scene/cursor.hpp"
#include "game/scene/scenemanager.hpp"

namespace game::scene {

engine::Result<void> Basic::Update(SceneManager& game) {
  if (!state.IsLoaded) {
    state.ID = ID;
    if (auto r = state.Load(game.SaveData); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load basic state"));
    if (auto r = resource::CurrentMusicPlayer.Close(); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to close music player"));
    }
  }
  if (!drawer) {
    auto d = drawer::basic::NewBasic();
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create basic drawer"));
    drawer = std::make_unique<drawer::basic::Basic>(std::move(*d));
  }
  state.Update();
  isAllCursorHidden = state.IsAllCursorHidden();
  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update basic drawer"));

  if (auto dest = state.Destination()) {
    // Saving comes first: when it fails, the error returns before GoTo and the scene does not
    // change.
    if (auto r = game.Save(*this, dest->SceneName, dest->ID, dest->Variant); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to save scene after scene transition"));
    }
    game.GoTo(dest->SceneName, dest->ID, dest->Variant);
  }
  return {};
}

void Basic::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
