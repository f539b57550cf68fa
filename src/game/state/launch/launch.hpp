// The language menu's state: only the language picked so far; and the rows'
// boxes, which the scene tests and the drawer draws.
#pragma once

#include <string>
#include <vector>

#include "game/layout/day/day.hpp"

namespace game::state::launch {

struct Launch {
  // The ID of the chosen row; empty until a choice is made.
  std::string SelectedLanguage;
};

// One box per offered language in menu order, in day units.
std::vector<layout::day::Box> OptionBoxes();

}  // namespace game::state::launch
