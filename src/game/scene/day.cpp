/*
 * Runs one tick of the day scene. Update loads the state and builds the drawer when missing,
 * advances the state, publishes the pad cursor and then updates the drawer. A death restarts the
 * day inside the same scene object by way of the manager's record; a destination is saved before
 * the scene changes.
 */
#include "game/scene/day.hpp"

#include "game/scene/cursor.hpp"
#include "game/scene/scenemanager.hpp"
#include "game/util/input/input.hpp"

namespace game::scene {

engine::Result<void> Day::Update(SceneManager& game) {
  if (!state.IsLoaded) {
    state.Loader = Loader;
    if (auto r = state.Load(game.SaveData, false); !r) return r;
  }
  if (!drawer) {
    auto d = drawer::day::NewDay(state);
    if (!d) return engine::Fail(d.error());
    drawer = std::make_unique<drawer::day::Day>(std::move(*d));
  }
  // The hover is read before the update, as the player saw it.
  const drawer::day::Input hovered{state.GetHoveredSD(), state.GetHoveredItem()};

  if (auto r = state.Update(); !r) return r;

  if (util::input::UsingGamepad()) {
    const auto c = state.CursorPosition();
    showUniqueCursorPosition = c.Shown;
    cursorX = static_cast<int>(c.X);
    cursorY = static_cast<int>(c.Y);
  }
  if (auto r = drawer->Update(state, hovered); !r) return r;

  if (state.IsDead) {
    auto& record = game.SaveData;
    // The record must be written before the state is replaced, as the fresh state loads from it.
    state.QuickSave(record);
    state = state::day::Day{};
    state.Loader = Loader;
    if (auto r = state.Load(record, true); !r) return r;
    // The next Update builds a drawer from the new state; until then Draw paints nothing.
    drawer.reset();
  }

  if (auto dest = state.Destination()) {
    if (auto r = game.Save(*this, dest->SceneName, dest->ID, dest->Variant); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to save scene after scene transition"));
    }
    game.GoTo(dest->SceneName, dest->ID, dest->Variant);
  }
  game.HandleSaveFromMenu(state.MenuWindow);
  return {};
}

void Day::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
