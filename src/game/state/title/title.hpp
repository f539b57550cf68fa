// The title screen's rules: the item grid, the "newgame" and "exit-title"
// questions and the system menu for loading and the settings.
#pragma once

#include <optional>

#include "engine/error.hpp"
#include "game/layout/title/title.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace game::state::title {

struct Title {
  // An error, or engine::Termination() once "exit-title" is answered "yes".
  engine::Result<void> Update();
  // The item under the gamepad cursor or the pointer; empty for none.
  layout::title::LaunchMenuItem HoveredItem() const;

  windowstate::menustate::Menu Menu;
  int cursorX = 0;
  int cursorY = 0;
  std::optional<windowstate::confirmstate::Confirm> Confirm;
  bool StartNewGame = false;
  bool isLoaded = false;

 private:
  void updateNav();
  engine::Result<void> setDefaultHoveredNav();
};

// Whether any numbered slot can be loaded (the automatic save does not count).
engine::Result<bool> hasSavedata();

}  // namespace game::state::title
