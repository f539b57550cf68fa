/*
 * Holds the overlay's lines and mode in one static object that the functions here reach through
 * State(), created at its first use.
 */
#include "game/util/debugprint/debugprint.hpp"

#include <cmath>

namespace game::util::debugprint {

namespace {

struct Overlay {
  std::vector<std::string> lines;
  DebugPrintMode mode = DebugPrintModeProduction;
};

Overlay& State() {
  static Overlay overlay;
  return overlay;
}

}  // namespace

void UpdateWith(double mouse_x, double mouse_y, double fps, bool toggle) {
  Overlay& o = State();
  Reset();
  // The casts cut off fractions, so 12.7 and 40.2 give the line "12 40".
  Add(static_cast<long long>(mouse_x), static_cast<long long>(mouse_y));
  AddLine(fmt::format("FPS: {:.3f}", fps));
  // Cycles 0, 1, 2, 0; Reset clears only the lines, so the mode lasts across ticks.
  if (toggle) o.mode = (o.mode + 1) % 3;
}

void Reset() { State().lines.clear(); }

void AddLine(std::string line) { State().lines.push_back(std::move(line)); }

DebugPrintMode Mode() { return State().mode; }
bool ShouldHideSpoiler() { return State().mode == DebugPrintModeHideSpoiler; }
const std::vector<std::string>& Lines() { return State().lines; }

}  // namespace game::util::debugprint
