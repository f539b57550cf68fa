// The run loop's side of input: feeding SDL events in, and turning the
// devices (or a scripted state) into the state one tick sees. Engine only.
#pragma once

#include <SDL.h>

#include "engine/input.hpp"

namespace engine::detail {

// Records an event that concerns input (keys, buttons, wheel, motion, pads).
void HandleInputEvent(const SDL_Event& e);

// How logical screen pixels sit in the window's drawable: screen pixel
// (x, y) is drawn at (offset_x + x * scale, offset_y + y * scale).
struct PresentTransform {
  double offset_x = 0, offset_y = 0;
  double scale = 1;
};
void SetPresentTransform(const PresentTransform& t);

// Called once before each Update: takes the scripted state when one is set,
// else the devices, and derives durations and releases from the last tick.
void BeginInputTick();

}  // namespace engine::detail
