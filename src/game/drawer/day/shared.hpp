// What several of the day drawer's files draw with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/graphics.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/state/day/day.hpp"

namespace game::drawer::day::shared {

inline constexpr engine::Color kWhite{255, 255, 255, 255};
inline constexpr engine::Color kGrey{128, 128, 128, 255};

// Exact, case-sensitive match on the ID; an empty list knows nobody.
inline bool isKnown(const state::day::Day& s, const std::string& id) {
  return std::find(s.KnownCharacters.begin(), s.KnownCharacters.end(), id) != s.KnownCharacters.end();
}

// Converts day units to screen pixels. The result is a whole number held in a double, ready for
// geometry calls, so edges land on full pixels.
inline double px(std::int64_t dayUnits) { return double(constant::pixel::DayPixel(dayUnits).ToInt()); }

}  // namespace game::drawer::day::shared
