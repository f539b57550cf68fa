/*
 * Places one box per offered language, 320 / n units apart in whole division; four languages would
 * start at 180, 260, 340 and 420.
 */
#include "game/state/launch/launch.hpp"

#include "game/constant/language.hpp"

namespace game::state::launch {

std::vector<layout::day::Box> OptionBoxes() {
  const std::int64_t n = std::int64_t(constant::AllLanguages.size());
  const std::int64_t step = 320 / n;
  std::vector<layout::day::Box> boxes;
  for (std::int64_t i = 0; i < n; ++i) boxes.push_back({405, 180 + i * step, 555, 230 + i * step});
  return boxes;
}

}  // namespace game::state::launch
