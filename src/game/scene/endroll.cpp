/*
 * Joins the credits state with its drawer and their music, then hands the destination the state
 * settles on to the scene manager. The drawer is built on the first Update, and Draw does nothing
 * before that.
 */
#include "game/scene/endroll.hpp"

#include "game/resource/music.hpp"
#include "game/scene/scenemanager.hpp"

namespace game::scene {

engine::Result<void> Endroll::Update(SceneManager& game) {
  // Taken once, while the pointer is still empty, so the state keeps working from this copy.
  if (!state.ObjectMap) state.ObjectMap = std::make_shared<const savedata::ObjectMap>(game.SaveData.ObjectMap);
  if (!drawer) {
    auto d = drawer::endroll::NewEndroll();
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create endroll drawer"));
    drawer = std::move(*d);
    if (auto r = resource::CurrentMusicPlayer.SetMusic("endroll", "endroll"); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to play endroll music"));
    }
  }
  state.Update();
  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update endroll drawer"));
  if (state.Destination) {
    const auto d = *state.Destination;
    game.GoTo(d.SceneName, d.ID, d.Variant);
  }
  return {};
}

void Endroll::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
