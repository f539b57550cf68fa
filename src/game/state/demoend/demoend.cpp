/*
 * Runs the demo's ending one tick at a time: the save question holds everything back, then an open
 * menu does, and only after both do the clock and the forward input work.
 */
#include "game/state/demoend/demoend.hpp"

#include "game/util/input/input.hpp"

namespace game::state::demoend {

engine::Result<void> DemoEnd::Update() {
  if (!isLoaded) {
    Confirm = windowstate::confirmstate::New("save-demo");
    isLoaded = true;
  }
  if (Confirm) {
    Confirm->Update();
    if (Confirm->Value == "no") {
      Confirm.reset();
    } else if (Confirm->Value == "yes") {
      Confirm.reset();
      Menu = windowstate::menustate::Menu{};
      Menu.Mode = "save";
    }
    return {};
  }
  if (!Menu.Mode.empty()) return Menu.Update();
  if (util::input::IsForwardJustReleased()) {
    if (Tick.Elapsed() < SCROLL_END) {
      // Together with the usual advance below, this tick counts 3.
      Tick.Advance(2);
    } else {
      IsSceneOver = true;
    }
  }
  Tick.Advance(1);
  return {};
}

}  // namespace game::state::demoend
