/*
 * Runs two closing cards that both finish by resetting the save data and going to the preface.
 * Each builds what it draws on its first Update, so a loading failure comes back as a Result, and
 * Draw shows nothing until that has worked.
 */
#include "game/scene/demoend.hpp"

#include "game/scene/scenemanager.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"

namespace game::scene {

engine::Result<void> DemoEnd::Update(SceneManager& game) {
  if (!drawer) {
    auto d = drawer::demoend::NewDemoEnd();
    if (!d) return engine::Fail(d.error());
    drawer = std::move(*d);
  }
  if (auto r = state.Update(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update demoend state"));
  // Leaving returns before the drawer and the menu are reached, so a save picked in the menu on
  // this same tick is not handled after the record has been reset.
  if (state.IsSceneOver) {
    if (auto r = game.InitSaveData(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to initialize save data"));
    game.GoTo("preface", "", "");
    return {};
  }
  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update demoend drawer"));
  game.HandleSaveFromMenu(state.Menu);
  return {};
}

void DemoEnd::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

engine::Result<void> ExhibitionEndScene::load() {
  // The tree keeps its cards elsewhere: entering this card ends the run here.
  auto anim = util::NewAnimation("images/shortdemoend/endcard/" + settings::Current().Lang, 8, true);
  if (!anim) return engine::Fail(anim.error());
  card = std::move(*anim);
  isLoaded = true;
  return {};
}

engine::Result<void> ExhibitionEndScene::Update(SceneManager& game) {
  if (!isLoaded) {
    // A failed load leaves isLoaded false, so another Update would try it again.
    if (auto r = load(); !r) return r;
  }
  card.Update(1);
  if (util::input::IsSceneChangeKeyJustReleased()) {
    // The reset comes first: if it fails, the move to the preface is not requested.
    if (auto r = game.InitSaveData(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to initialize save data"));
    game.GoTo("preface", "", "");
  }
  return {};
}

void ExhibitionEndScene::Draw(engine::Image& screen) {
  if (isLoaded) card.Draw(screen, engine::DrawImageOptions{});
}

}  // namespace game::scene
