/*
 * Drives the narration: the first Update builds the drawer and switches the music, later ones
 * advance the state and pass it to the drawer until the state reports its end.
 */
#include "game/scene/intro.hpp"

#include "game/resource/music.hpp"
#include "game/scene/scenemanager.hpp"

namespace game::scene {

engine::Result<void> Intro::Update(SceneManager& game) {
  if (!drawer) {
    auto d = drawer::intro::NewIntro();
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create intro drawer"));
    drawer = std::move(*d);
    auto& music = resource::CurrentMusicPlayer;
    // Closing comes before SetMusic, and both sit inside the first-time block so that the track is
    // not set again on every tick.
    if (auto r = music.Close(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to play intro music"));
    if (auto r = music.SetMusic("intro", "intro"); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to play intro music"));
    }
  }
  if (auto r = state.Update(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update intro state"));
  // Tested before the drawer is updated, so the last tick goes straight to the title.
  if (state.IsSceneOver) {
    game.GoTo("title", "", "");
    return {};
  }
  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update intro drawer"));
  return {};
}

void Intro::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
