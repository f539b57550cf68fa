// Draws the yes/no question window over everything else of its screen and
// plays its hover sound. The owning drawer makes one for the window's ID,
// hands it a copy of the window state every tick and drops it when the state
// holds no window any more.
#pragma once

#include <map>
#include <string>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/util/animation.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"

namespace game::windowdrawer::confirmdrawer {

inline constexpr std::int64_t CONFIRM_WIDTH = 560;
inline constexpr std::int64_t CONFIRM_HEIGHT = 200;
inline constexpr std::int64_t CONFIRM_TOP_Y = 130;
inline constexpr std::int64_t CONFIRM_HEAD_CY = 190;

class Confirm {
 public:
  // Keeps the copy and plays the hover sound when the hovered option changes.
  void Update(const windowstate::confirmstate::Confirm& state);
  void Draw(engine::Image& screen) const;

  const std::string& ID() const { return id; }
  const std::string& Head() const { return head; }
  const std::map<layout::day::ConfirmOption, std::string>& Options() const { return optionMap; }

 private:
  friend engine::Result<Confirm> NewConfirm(const std::string& id);

  std::string id;
  windowstate::confirmstate::Confirm state;
  layout::day::ConfirmOption lastHoveredItem;
  engine::Image background;
  std::map<layout::day::ConfirmOption, util::Animation> optionBGMap;
  std::string head;
  std::map<layout::day::ConfirmOption, std::string> optionMap;
  engine::Face font;
};

// Loads the window's pictures and the texts of the question.
engine::Result<Confirm> NewConfirm(const std::string& id);

}  // namespace game::windowdrawer::confirmdrawer
