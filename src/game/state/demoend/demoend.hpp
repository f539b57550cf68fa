// The demo-end card's rules: the "save-demo" question, the save menu, then
// the roll's clock and the click that leaves.
#pragma once

#include <optional>

#include "engine/error.hpp"
#include "game/tick/tick.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace game::state::demoend {

inline constexpr std::int64_t SCROLL_START = 60;
inline constexpr std::int64_t SCROLL_DURATION = 860;
inline constexpr std::int64_t SCROLL_END = 980;

struct DemoEnd {
  engine::Result<void> Update();

  std::optional<windowstate::confirmstate::Confirm> Confirm;
  windowstate::menustate::Menu Menu;
  tick::Tick Tick;
  bool IsSceneOver = false;
  bool isLoaded = false;
};

}  // namespace game::state::demoend
