// Fixed positions of the story scene's dialogue band and backlog, in day
// units.
#pragma once

#include <cstdint>

#include "game/layout/day/day.hpp"

namespace game::layout::day {

inline constexpr std::int64_t DIALOGUE_TOP_Y = 405;
inline constexpr std::int64_t NORMAL_DIALOGUE_TOP_Y = 405;
inline constexpr std::int64_t OPENED_DIALOGUE_TOP_Y = 445;
// The name stands this far left of the text column.
inline constexpr std::int64_t DIALOGUE_NAME_WIDTH = 80;
inline constexpr std::int64_t DIALOGUE_BAND_TOP_Y = 360;

// Voice-blip periods in ticks.
inline constexpr std::int64_t ORIHA_VOICE_DURATION = 4;
inline constexpr std::int64_t SURVIVOR_VOICE_DURATION = 3;

inline constexpr std::int64_t BACKLOG_BASE_TOP_Y = 405;
inline constexpr std::int64_t BACKLOG_BG_WIDTH = 725;
inline constexpr std::int64_t BACKLOG_TEXT_GAP = 25;
inline constexpr std::int64_t DIALOGUE_CLOSE_ICON_LEFT = 797;
inline constexpr std::int64_t DIALOGUE_CLOSE_ICON_TOP = 500;

// The close icon of the backlog and the panel outside of which a click
// closes it.
inline Box BacklogCloseIcon() {
  return {DIALOGUE_CLOSE_ICON_LEFT, DIALOGUE_CLOSE_ICON_TOP, DIALOGUE_CLOSE_ICON_LEFT + FOOTER_ICON_WIDTH,
          DIALOGUE_CLOSE_ICON_TOP + FOOTER_ICON_HEIGHT};
}
inline Box BacklogPanel() { return {117, 0, 117 + BACKLOG_BG_WIDTH, constant::pixel::DAY_SCREEN_HEIGHT}; }

}  // namespace game::layout::day
