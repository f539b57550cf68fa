/*
 * Handles the system menu's input and records what was chosen. Update notices a changed Mode by
 * comparing it with modeTick, reads the slot infos for save and load, then gives the tick either
 * to an open question or to the gamepad and mouse handling. Saving and loading are not done here:
 * the chosen number goes into SaveSlot or LoadSlot, directly or once the overwrite question is
 * answered with yes. Settings, by contrast, are changed at once.
 */
#include "game/windowstate/menustate/menustate.hpp"

#include <filesystem>

#include "game/fx/fx.hpp"
#include "game/windowstate/sound.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"
#include "game/windowstate/pointer.hpp"

namespace game::windowstate::menustate {

namespace input = util::input;
namespace day = layout::day;

namespace {
// CurrentPage and cursorY count from 0, so their last values are one below the counts.
constexpr int kLastPage = int(day::PAGINATION_PAGE_MAX) - 1;
constexpr int kLastRow = int(day::SLOT_PER_PAGE) - 1;

bool Contains(const day::Box& box, Point p) { return box.Contains(p.x, p.y); }

engine::Result<void> ChangeSettings(int row, bool isDecrement) {
  if (auto r = settings::Change(settings::Row(row), isDecrement); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to change settings"));
  }
  // Sounds once the change went through; a failure is returned without it.
  windowstate::Play(fx::Select);
  return {};
}
}  // namespace

day::Box MenuBox() { return {MENU_LEFT_X, MENU_TOP_Y, MENU_RIGHT_X, MENU_BOTTOM_Y}; }

day::Box XIconBox() {
  const std::int64_t right = MENU_RIGHT_X - MENU_X_ICON_MARGIN, bottom = MENU_BOTTOM_Y - MENU_X_ICON_MARGIN;
  return {right - MENU_X_ICON_SIZE, bottom - MENU_X_ICON_SIZE, right, bottom};
}

int GetHoveredPage() {
  auto p = Pointer();
  auto tabs = day::Pagination();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (Contains(tabs[i], p)) return int(i) + 1;
  }
  return 0;
}

bool IsXIconHovered() { return Contains(XIconBox(), Pointer()); }

bool IsOutOfBoxHovered() { return !Contains(MenuBox(), Pointer()); }

// The pointer leads into the shared slot map, so it must not be kept beyond the next reading of
// the slot infos, which replaces the map.
const savedata::Slot* Menu::SlotInfo(int slot) const {
  if (!Slots) return nullptr;
  auto it = Slots->find(slot);
  return it == Slots->end() ? nullptr : &it->second;
}

bool Menu::HasSlotFile(int slot) const {
  if (SlotInfo(slot) != nullptr) return true;
  std::error_code ec;
  const auto path = std::filesystem::path(savedata::Dir()) / (std::to_string(slot) + ".json");
  // Anything in the way counts as used: the player is asked before it is
  // replaced, whether or not it could be read.
  return std::filesystem::exists(path, ec) || ec;
}

bool Menu::IsSlotUsed(int slot) const {
  const auto* info = SlotInfo(slot);
  return info != nullptr && info->CanLoad() && !info->SavedAt.IsZero();
}

// A mouse click counts as the pointer's even while the gamepad is in use, so the hover methods
// answer for the place clicked.
bool Menu::padDriven() const { return input::UsingGamepad() && !clickByPointer; }

int Menu::GetHoveredSlot() const {
  // With cursorY 2 on page 0 this is 2 + 0 + 1, slot 3.
  if (padDriven()) return cursorY + int(day::SLOT_PER_PAGE) * CurrentPage + 1;
  auto p = Pointer();
  auto rows = day::MenuSlots();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (Contains(rows[i], p)) return int(i) + 1 + int(day::SLOT_PER_PAGE) * CurrentPage;
  }
  return 0;
}

SettingsArrow Menu::GetHoveredSettingsArrow() const {
  // The gamepad singles out no arrow: the cursor's row comes with both flags set, and the
  // direction pressed decides.
  if (padDriven()) return {cursorY + 1, true, true};
  auto p = Pointer();
  auto arrows = day::SettingsArrowIcons();
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    const int row = int(i) + 1;
    if (Contains(arrows[i].Left, p)) return {row, true, false};
    if (Contains(arrows[i].Right, p)) return {row, false, true};
  }
  return {};
}

engine::Result<void> Menu::Update() {
  modeTick.Advance(1);
  if (Mode != modeTick.GetState()) {
    if (Mode == "save" || Mode == "load") {
      auto infos = savedata::LoadSlotInfos();
      if (!infos) return engine::Fail(infos.error());
      Slots = std::make_shared<const SlotMap>(std::move(*infos));
    }
    // Comes after the slot infos: if reading them fails, modeTick keeps the old mode and the next
    // Update tries again.
    modeTick.Change(Mode);
  }

  if (Confirm) {
    Confirm->Update();
    const auto answer = Confirm->Value;
    if (answer.empty()) return {};
    if (Confirm->ID == "overwrite-load" && answer == "yes") {
      LoadSlot = SubmittedLoadSlot;
      SubmittedLoadSlot = 0;
    } else if (Confirm->ID == "overwrite-save" && answer == "yes") {
      SaveSlot = SubmittedSaveSlot;
      SubmittedSaveSlot = 0;
    }
    // Either answer closes the question, and returning here keeps the same input from also working
    // the menu beneath. After "no" neither SaveSlot nor LoadSlot is set.
    Confirm.reset();
    return {};
  }

  // Input waits until the new mode has lasted a tick, so the press that opened a page does not
  // also pick something on it.
  if (modeTick.Elapsed() < 1) return {};
  if (auto r = updateGamepad(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update gamepad"));
  if (engine::IsMouseButtonJustReleased(engine::MouseButton::Left)) {
    if (auto r = updateOnClick(true); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update on click"));
  }
  return {};
}

engine::Result<void> Menu::updateGamepad() {
  // exit empties Mode, so the mode checks further down match nothing in this tick.
  if (input::IsBackJustReleased()) exit();
  if (input::IsUpJustPressed() && cursorY > 0) --cursorY;
  if (input::IsDownJustPressed() && cursorY < kLastRow) ++cursorY;
  if (input::IsLeftJustPressed()) {
    if (Mode == "settings") {
      if (auto r = ChangeSettings(GetHoveredSettingsArrow().Row, true); !r) return r;
    } else if (Mode == "save" || Mode == "load") {
      if (CurrentPage > 0) --CurrentPage;
    }
  }
  if (input::IsRightJustPressed()) {
    if (Mode == "settings") {
      if (auto r = ChangeSettings(GetHoveredSettingsArrow().Row, false); !r) return r;
    } else if (Mode == "save" || Mode == "load") {
      if (CurrentPage < kLastPage) ++CurrentPage;
    }
  }
  // A mouse release also counts as "forward": it is handled once, as a click.
  if (input::UsingGamepad() && input::IsForwardJustReleased() &&
      !engine::IsMouseButtonJustReleased(engine::MouseButton::Left)) {
    if (auto r = updateOnClick(false); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update on click"));
  }
  return {};
}

engine::Result<void> Menu::updateOnClick(bool by_pointer) {
  clickByPointer = by_pointer;
  struct Reset {
    // Clears the flag on every way out, so later hover calls follow the gamepad again.
    bool& flag;
    ~Reset() { flag = false; }
  } reset{clickByPointer};
  if (!padDriven() && (IsXIconHovered() || IsOutOfBoxHovered())) {
    exit();
    return {};
  }
  if (Mode == "load" || Mode == "save") {
    if (const int slot = GetHoveredSlot(); slot != 0) {
      if (Mode == "load") {
        windowstate::Play(fx::Select);
        // A file that cannot be loaded holds nothing to load.
        if (!IsSlotUsed(slot)) return {};
        if (HasCurrentData) {
          Confirm = confirmstate::New("overwrite-load");
          SubmittedLoadSlot = slot;
          windowstate::Play(fx::Select);
        } else {
          LoadSlot = slot;
          windowstate::Play(fx::Submit);
        }
      } else if (HasCurrentData && HasSlotFile(slot)) {
        Confirm = confirmstate::New("overwrite-save");
        SubmittedSaveSlot = slot;
        windowstate::Play(fx::Select);
      } else {
        SaveSlot = slot;
        windowstate::Play(fx::Submit);
      }
    }
    if (const int page = GetHoveredPage(); page != 0) {
      CurrentPage = page - 1;
      windowstate::Play(fx::Select);
    }
    return {};
  }
  if (Mode == "settings" && !padDriven()) {
    const auto arrow = GetHoveredSettingsArrow();
    return ChangeSettings(arrow.Row, arrow.IsLeft);
  }
  return {};
}

void Menu::exit() {
  Mode = "";
  CurrentPage = 0;
  cursorY = 0;
  // Recording the empty mode here makes reopening in the same mode count as a change, so the slot
  // infos are read again.
  modeTick.Change("");
  windowstate::Play(fx::Cancel);
}

}  // namespace game::windowstate::menustate
