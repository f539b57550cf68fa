/*
 * Runs the title screen. The first Update makes the drawer and starts the music; each Update then
 * advances the state, and either starts a new game or passes the state to the drawer and the
 * menu's slot choice to the manager.
 */
#include "game/scene/title.hpp"

#include "game/resource/music.hpp"
#include "game/scene/scenemanager.hpp"

namespace game::scene {

engine::Result<void> Title::Update(SceneManager& game) {
  if (!drawer) {
    auto d = drawer::title::NewTitle();
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create title drawer"));
    drawer = std::move(*d);
    if (auto r = resource::CurrentMusicPlayer.SetMusic("title", "title"); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to play title music"));
    }
  }
  if (auto r = state.Update(); !r) {
    if (engine::IsTermination(r.error())) return r;
    return engine::Fail(engine::Wrapf(r.error(), "failed to update title state"));
  }
  if (state.StartNewGame) {
    if (auto r = game.InitSaveData(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to initialize state"));
    // GoTo retires this scene, so the tick ends here without touching the drawer or menu.
    game.GoTo("basic", "prologue", "");
    return {};
  }
  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update title drawer"));
  game.HandleSaveFromMenu(state.Menu);
  return {};
}

void Title::Draw(engine::Image& screen) {
  // Empty until the first Update.
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
