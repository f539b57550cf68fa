// The per-tick debug overlay: lines collected every tick, drawn only with the
// development switch on and the mode set to print. A third mode hides
// spoilers for screenshots.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

namespace engine {
class Image;
}

namespace game::util::debugprint {

using DebugPrintMode = int;
inline constexpr DebugPrintMode DebugPrintModeProduction = 0;
inline constexpr DebugPrintMode DebugPrintModePrint = 1;
inline constexpr DebugPrintMode DebugPrintModeHideSpoiler = 2;

// First step of every tick: empties the lines, adds the mouse position and
// the frame rate, and steps the mode on the toggle key.
void Update();
// The same with the inputs given.
void UpdateWith(double mouse_x, double mouse_y, double fps, bool toggle);
// Last step of every frame.
void Draw(engine::Image& screen);

void AddLine(std::string line);
// Empties this tick's lines (the first step of Update).
void Reset();

// One line: each value in its default text form, joined by single spaces.
template <class... Args>
void Add(const Args&... values) {
  std::string line;
  bool first = true;
  ((line += (first ? "" : " "), line += fmt::format("{}", values), first = false), ...);
  AddLine(std::move(line));
}

DebugPrintMode Mode();
bool ShouldHideSpoiler();
const std::vector<std::string>& Lines();

}  // namespace game::util::debugprint
