/*
 * Steps the title screen once per tick, turning input into an open question, a menu mode or a
 * flag. The first successful call sets the starting cursor; after that an open question takes the
 * whole tick, and otherwise the item grid is read before the menu. Choosing an item acts on what
 * HoveredItem reports, from the cursor for a gamepad and from the pointer otherwise. Leaving the
 * game travels up as an error value.
 */
#include "game/state/title/title.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "game/fx/fx.hpp"
#include "game/savedata/savedata.hpp"
#include "game/util/input/input.hpp"
#include "game/windowstate/pointer.hpp"
#include "game/windowstate/sound.hpp"

namespace game::state::title {

namespace input = util::input;

engine::Result<bool> hasSavedata() {
  auto slots = savedata::LoadSlotInfos();
  if (!slots) return engine::Fail(engine::Wrapf(slots.error(), "failed to load slot infos"));
  // A slot the load would refuse holds nothing to continue.
  return std::any_of(slots->begin(), slots->end(), [](const auto& slot) { return slot.second.CanLoad(); });
}

engine::Result<void> Title::setDefaultHoveredNav() {
  if (!input::UsingGamepad()) return {};
  auto has = hasSavedata();
  if (!has) return engine::Fail(engine::Wrapf(has.error(), "failed to check if savedata exists"));
  // With something to continue, the cursor starts in the second column, otherwise in the first.
  cursorX = *has ? 1 : 0;
  cursorY = 0;
  return {};
}

engine::Result<void> Title::Update() {
  if (!isLoaded) {
    if (auto r = setDefaultHoveredNav(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to set default hovered nav"));
    // Set only after success, so a failed slot lookup is tried again if Update is called again.
    isLoaded = true;
  }
  if (Confirm) {
    Confirm->Update();
    if (Confirm->Value == "no") {
      Confirm.reset();
    } else if (Confirm->Value == "yes") {
      if (Confirm->ID == "newgame") {
        StartNewGame = true;
      } else if (Confirm->ID == "exit-title") {
        engine::LogLine("game exited by player");
        return engine::Fail(engine::Termination());
      }
    }
    return {};
  }
  if (Menu.Mode.empty()) updateNav();
  // Tested afresh, not as an else: a mode just set by updateNav gets its first menu update in the
  // same tick.
  if (!Menu.Mode.empty()) {
    if (auto r = Menu.Update(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update menu"));
  }
  return {};
}

void Title::updateNav() {
  // The limits keep both coordinates at 0 or 1, as HoveredItem's at() throws outside the grid.
  if (input::IsLeftJustPressed() && cursorX > 0) --cursorX;
  if (input::IsRightJustPressed() && cursorX <= 0) ++cursorX;
  if (input::IsUpJustPressed() && cursorY > 0) --cursorY;
  if (input::IsDownJustPressed() && cursorY <= 0) ++cursorY;
  if (!input::IsForwardJustReleased()) return;
  const auto item = HoveredItem();
  if (item.empty()) return;
  windowstate::Play(fx::Select);
  if (item == "start") {
    Confirm = windowstate::confirmstate::New("newgame");
  } else if (item == "exit") {
    Confirm = windowstate::confirmstate::New("exit-title");
  } else if (item == "continue") {
    Menu.Mode = "load";
  } else if (item == "settings") {
    Menu.Mode = "settings";
  }
}

layout::title::LaunchMenuItem Title::HoveredItem() const {
  const auto& grid = layout::title::LaunchMenuItems;
  if (input::UsingGamepad()) return grid.at(std::size_t(cursorY)).at(std::size_t(cursorX));
  const auto p = windowstate::Pointer();
  const auto boxes = layout::title::LaunchMenu();
  for (const auto& row : grid) {
    for (const auto& item : row) {
      if (boxes.at(item).Contains(p.x, p.y)) return item;
    }
  }
  return "";
}

}  // namespace game::state::title
