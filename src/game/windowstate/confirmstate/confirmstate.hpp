// The yes/no question window: input and answer. The owner makes one with an
// ID, calls Update once per tick instead of its own input handling, reads
// Value after each call and drops the window once it holds an answer. The
// window never acts on the answer itself.
#pragma once

#include <string>

#include "game/layout/day/day.hpp"
#include "game/tick/tick.hpp"

namespace game::windowstate::confirmstate {

// Window box in day units (edges included).
inline constexpr std::int64_t WINDOW_LEFT_X = 200;
inline constexpr std::int64_t WINDOW_TOP_Y = 130;
inline constexpr std::int64_t WINDOW_RIGHT_X = 760;
inline constexpr std::int64_t WINDOW_BOTTOM_Y = 330;

struct Confirm {
  // Empty until answered, then "yes" or "no".
  layout::day::ConfirmOption Value;
  // What is asked: "exit-title", "exit", "newgame", "overwrite-save",
  // "overwrite-load", "save-demo" or "loadautosave".
  std::string ID;
  // The gamepad cursor: 0 on "yes", 1 on "no".
  int cursorX = 0;
  tick::Tick tick;

  // One tick. The first tick only counts: the input that opened the window
  // never answers it.
  void Update();
  // The option under the pointer or the gamepad cursor, empty for none.
  layout::day::ConfirmOption HoveredItem() const;

  bool operator==(const Confirm&) const = default;
};

// A fresh window for a question.
inline Confirm New(std::string id) {
  Confirm c;
  c.ID = std::move(id);
  return c;
}

}  // namespace game::windowstate::confirmstate
