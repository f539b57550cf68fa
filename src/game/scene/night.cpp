/*
 * Each Update loads and advances the state, publishes its cursor position, then updates the drawer
 * from it. A restart swaps in a new state and drawer within the same tick, and a destination is
 * saved before the scene manager is sent there.
 */
#include "game/scene/night.hpp"

#include <tuple>

#include "game/scene/cursor.hpp"
#include "game/scene/scenemanager.hpp"

namespace game::scene {

engine::Result<void> Night::Update(SceneManager& game) {
  if (auto r = state.Load(game.SaveData); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load night state"));
  if (!drawer) {
    auto d = drawer::night::NewNight();
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create night drawer"));
    drawer = std::make_unique<drawer::night::Night>(std::move(*d));
  }
  if (auto r = state.Update(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update night state"));
  {
    auto [visible, x, y] = state.CursorPosition();
    showUniqueCursorPosition = visible;
    // The cast drops any fraction, so 12.9 becomes 12.
    cursorX = static_cast<int>(x);
    cursorY = static_cast<int>(y);
  }

  if (state.ShouldRestart) {
    drawer.reset();
    auto d = drawer::night::NewNight();
    if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to create night drawer after death"));
    drawer = std::make_unique<drawer::night::Night>(std::move(*d));
    state = state::night::Night{};
    // The assignment above wiped the whole state, including the loader given through SetLoader. It
    // has to go back in before Load.
    state.Loader = loader_;
    if (auto r = state.Load(game.SaveData); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to load night state after death"));
    }
    // The new state gets its first update here, so the new drawer is not handed one that has only
    // been loaded.
    if (auto r = state.Update(); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to update night state after death"));
    }
  }

  if (auto r = drawer->Update(state); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update night drawer"));

  if (state.Destination) {
    // A copy, so the strings passed on below do not depend on the state.
    const script::GoTo dest = *state.Destination;
    state.Save(game.SaveData);
    // "today" stands for the current ID: with state.ID at 3 the destination becomes "3". The same
    // resolved id must go to both Save and GoTo, or the record would name another scene than the
    // one entered.
    const std::string id = dest.ID == "today" ? std::to_string(state.ID) : dest.ID;
    if (auto r = game.Save(*this, dest.SceneName, id, dest.Variant); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to save scene after scene transition"));
    }
    game.GoTo(dest.SceneName, id, dest.Variant);
  }
  game.HandleSaveFromMenu(state.Menu);
  return {};
}

void Night::Draw(engine::Image& screen) {
  if (drawer) drawer->Draw(screen);
}

}  // namespace game::scene
