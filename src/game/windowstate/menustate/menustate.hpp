// The system menu: save and load pages of 30 slots and the settings page.
// Held by value in the state of every scene that offers it. The owner opens
// it by setting Mode and calls Update once per tick while Mode is not empty;
// the menu closes itself. A chosen slot is only left in LoadSlot or SaveSlot
// for the scene manager, which does the load or save and then replaces Slots.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/error.hpp"
#include "game/layout/day/day.hpp"
#include "game/tick/tick.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"

namespace game::savedata {
struct Slot;
}

namespace game::windowstate::menustate {

// "" (closed), "save", "load" or "settings".
using MenuMode = std::string;

// The slot files that exist, by slot number (1 to 30). Shared and never
// changed once made: a new list replaces the whole map.
using SlotMap = std::map<int, savedata::Slot>;
using SlotList = std::shared_ptr<const SlotMap>;

// A settings arrow: the row (1 screen type, 2 resolution, 3 music volume,
// 4 sound volume, 5 answer speed; 0 none) and its side.
struct SettingsArrow {
  int Row = 0;
  bool IsLeft = false;
  bool IsRight = false;
  bool operator==(const SettingsArrow&) const = default;
};

// Menu box and close icon in day units.
inline constexpr std::int64_t MENU_LEFT_X = 300;
inline constexpr std::int64_t MENU_RIGHT_X = 660;
inline constexpr std::int64_t MENU_TOP_Y = 30;
inline constexpr std::int64_t MENU_BOTTOM_Y = 510;
inline constexpr std::int64_t MENU_WIDTH = MENU_RIGHT_X - MENU_LEFT_X;
inline constexpr std::int64_t MENU_HEIGHT = MENU_BOTTOM_Y - MENU_TOP_Y;
inline constexpr std::int64_t MENU_X_ICON_MARGIN = 15;
inline constexpr std::int64_t MENU_X_ICON_SIZE = 21;

struct Menu {
  // Set by the owner to open; set to "" by the menu when it closes.
  MenuMode Mode;
  // A game is in progress behind the menu: loading asks first, and so does
  // saving over a used slot.
  bool HasCurrentData = false;
  // Named after the mode it counts; restarted whenever Mode changes.
  tick::State modeTick;
  // The open overwrite question, if any.
  std::optional<confirmstate::Confirm> Confirm;
  // 0 to 5; page p shows slots 5p+1 to 5p+5.
  int CurrentPage = 0;
  // Summaries of the slot files, those that cannot be loaded marked so; a
  // number without an entry is shown as empty. Replaced whole by the scene
  // manager after each slot task.
  SlotList Slots;
  // Requests for the scene manager, which resets them to 0.
  int LoadSlot = 0;
  int SaveSlot = 0;
  // Slots waiting for the answer to an overwrite question.
  int SubmittedSaveSlot = 0;
  int SubmittedLoadSlot = 0;
  // The gamepad row, 0 to 4.
  int cursorY = 0;

  // One tick of the open menu.
  engine::Result<void> Update();

  // Hover queries, also used by the drawer on its copy.
  int GetHoveredSlot() const;  // 1 to 30, 0 for none
  SettingsArrow GetHoveredSettingsArrow() const;

  // True when the slot has a loadable summary with a save time.
  bool IsSlotUsed(int slot) const;
  // True when saving into the slot would replace a file, also one that
  // cannot be loaded.
  bool HasSlotFile(int slot) const;
  // The summary of a slot, or none.
  const savedata::Slot* SlotInfo(int slot) const;

 private:
  // Whether the rows follow the pad's cursor: with the pad in use, except
  // while a mouse click is handled (it acts on the row under the pointer).
  bool padDriven() const;
  engine::Result<void> updateGamepad();
  engine::Result<void> updateOnClick(bool by_pointer);
  void exit();

  bool clickByPointer = false;
};

// Pointer-only queries.
int GetHoveredPage();  // 1 to 6, 0 for none
bool IsXIconHovered();
bool IsOutOfBoxHovered();

// The close icon's box in day units.
layout::day::Box XIconBox();
layout::day::Box MenuBox();

}  // namespace game::windowstate::menustate
