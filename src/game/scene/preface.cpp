/*
 * Updates the preface and its drawer until the state reports its end, then moves on to the intro.
 * An answer to the autosave question is passed to the scene manager on the way.
 */
#include "game/scene/preface.hpp"

#include "game/scene/scenemanager.hpp"

namespace game::scene {

engine::Result<void> Preface::Update(SceneManager& game) {
  if (!drawer) {
    auto d = drawer::preface::NewPreface();
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create preface drawer"));
    drawer = std::move(*d);
  }
  if (state.Update()) {
    // The drawer is closed before the scene is left, and the return keeps it from being updated
    // afterwards.
    drawer->Close();
    game.GoTo("intro", "", "");
    return {};
  }
  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update preface drawer"));
  if (state.ConfirmLoadAutosave && !state.ConfirmLoadAutosave->Value.empty() && !triedLoadingAutosave) {
    // Taken out first: on "yes" the manager replaces this scene.
    auto question = std::move(*state.ConfirmLoadAutosave);
    state.ConfirmLoadAutosave.reset();
    // Set before the call, so an answer is handed over at most once, even if handling it fails.
    triedLoadingAutosave = true;
    if (auto r = game.HandleAutosaveFromConfirm(&question); !r) return r;
  }
  return {};
}

void Preface::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
