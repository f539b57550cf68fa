// The game's own drawn cursor (the system pointer is hidden): an animated
// arrow at the mouse, or at the virtual pad cursor a day or night scene
// publishes while a gamepad is in use.
#pragma once

#include <optional>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"

namespace game::scene {

// Published by the day and night scenes every tick: their virtual pad cursor
// is shown at (cursorX, cursorY), in logical screen pixels. GoTo clears the
// flag so a new scene never shows the previous scene's pad cursor.
inline bool showUniqueCursorPosition = false;
inline int cursorX = 0;
inline int cursorY = 0;
// Written by the story scene every tick (true during its finger and squeeze
// endings); GoTo clears it.
inline bool isAllCursorHidden = false;

inline constexpr int CURSOR_ANIMATION_SPEED = 2;
inline constexpr int CURSOR_MOUSEUP_DURATION = 8;
inline constexpr int CURSOR_SIZE = 16;

// 1 at 1280x720, else 2.
int cursorScale();

class cursor {
 public:
  // One tick; loads the animations on the first call.
  engine::Result<void> update();
  void draw(engine::Image& screen) const;
  engine::Result<void> load();

  // "" (normal), "down" or "up".
  const std::string& state() const { return mouseTick.GetState(); }
  // The animation of the current state, none before the first update.
  const util::Animation* current() const;

 private:
  std::optional<util::Animation> normal;
  std::optional<util::Animation> mousedown;
  std::optional<util::Animation> mouseup;
  tick::State mouseTick;
};

// Where the cursor is drawn this frame, or none when it is hidden.
struct CursorPlacement {
  int x = 0;
  int y = 0;
};
std::optional<CursorPlacement> cursorPlacement();

}  // namespace game::scene
