// Draws the system menu and plays its hover sounds: the dimmed screen, the
// panel with its close icon, the slot list (save and load) or the settings
// page, and the overwrite question on top. The owning drawer calls Update
// with a copy of the menu state once per tick and Draw after its own drawing.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/util/animation.hpp"
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace game::windowdrawer::menudrawer {

inline constexpr std::int64_t MENU_TITLE_TOP_Y = 50;
inline constexpr std::int64_t SETTINGS_LABEL_LEFT_X = 338;
inline constexpr std::int64_t SLOT_TEXT_MARGIN = 9;
inline constexpr std::int64_t SLOT_TEXT_SECOND_ROW_OFFSET_Y = 28;
inline constexpr std::int64_t SLOT_RECT_OFFSET_Y = 31;
inline constexpr std::int64_t SLOT_SURVIVOR_RECT_SIZE = 10;
inline constexpr std::int64_t SLOT_SURVIVOR_RECT_GAP = 3;

class Menu {
 public:
  // Keeps the copy, plays hover sounds and follows the overwrite question.
  engine::Result<void> Update(const windowstate::menustate::Menu& state);
  // Nothing while the menu is closed.
  void Draw(engine::Image& screen) const;

  bool HasConfirm() const { return confirm.has_value(); }
  bool HoldsPanels() const { return panels != nullptr; }

 private:
  friend engine::Result<Menu> NewMenu();

  void updateFX(const windowstate::menustate::Menu& s) const;
  void drawMenuBox(engine::Image& screen) const;
  void drawLoadSaveMenu(engine::Image& screen) const;
  void drawSettingsMenu(engine::Image& screen) const;
  void drawSurvivors(engine::Image& screen, const savedata::Slot& slot, std::int64_t rowTop) const;
  bool isSlotValid(int slot) const;

  // The panels, held only while the menu is open (the menu is seldom open
  // and they are many screen-high pictures).
  struct Panels {
    engine::Image background;
    std::array<engine::Image, 6> slots;
    std::array<engine::Image, 5> slotHovers;
    std::array<engine::Image, 6> pageHovers;
  };
  static engine::Result<void> loadPanels(Panels* into);

  engine::Face font;
  std::optional<confirmdrawer::Confirm> confirm;
  std::shared_ptr<const Panels> panels;
  util::Icon xIcon, leftIcon, rightIcon;
  windowstate::menustate::Menu state;
  windowstate::menustate::SettingsArrow lastHoveredRow;
  int lastHoveredSlot = 0;
  int lastHoveredPage = 0;
  bool lastXIconHovered = false;
};

// Loads the menu's pictures.
engine::Result<Menu> NewMenu();

}  // namespace game::windowdrawer::menudrawer
