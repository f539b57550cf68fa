// The credits roll's rules: the headline cards, the scroll clock and the
// destination chosen by the owned objects.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game/savedata/savedata.hpp"
#include "game/script/records.hpp"
#include "game/tick/tick.hpp"

namespace game::state::endroll {

inline constexpr std::int64_t INTRO_DURATION = 30;
inline constexpr std::int64_t BGM_STARTS_AT = 18;
inline constexpr std::int64_t TICK_PER_HEADLINE = 40;
inline constexpr int NUM_HEADLINES = 8;
inline constexpr std::int64_t HEADLINES_ENDS_AT = 378;
inline constexpr std::int64_t SCROLL_START = 438;
inline constexpr std::int64_t SCROLL_DURATION = 1200;
inline constexpr std::int64_t SCROLL_END = 1638;

// Where the credits lead for an owned-object map.
script::GoTo DestinationFor(const savedata::ObjectMap& objects);
// The prompt's interface-text key in section "demoend".
std::string PromptKey(const savedata::ObjectMap& objects, bool gamepad);

struct Endroll {
  void Update();

  tick::Tick IntroTick;
  bool IsIntroOver = false;
  tick::Tick Tick;
  // The live record's map, shared with it.
  std::shared_ptr<const savedata::ObjectMap> ObjectMap;
  bool IsHeadlineVisible = false;
  int HeadlineNo = 0;
  std::optional<script::GoTo> Destination;
};

}  // namespace game::state::endroll
