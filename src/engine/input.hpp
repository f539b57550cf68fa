// Input as seen by one tick. The run loop gathers raw device state before
// each Update; durations count ticks (1 on the first tick held). Tests drive
// the same state through SetScriptedInput.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace engine {

enum class Key {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Enter, Escape, Backspace, Tab,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight,
  ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

enum class MouseButton { Left, Right, Middle, Count };

// Standard gamepad layout (W3C Gamepad): buttons 0..16, axes 0..3.
inline constexpr int kGamepadButtonCount = 17;
inline constexpr int kGamepadAxisCount = 4;
using GamepadID = int;

bool IsKeyPressed(Key k);
int KeyPressDuration(Key k);  // 0 when not held
bool IsKeyJustReleased(Key k);

bool IsMouseButtonPressed(MouseButton b);
int MouseButtonPressDuration(MouseButton b);
bool IsMouseButtonJustReleased(MouseButton b);

// Cursor in logical screen pixels (after the window scaling).
void CursorPosition(double* x, double* y);
// Wheel offsets of this tick; y above 0 is turned up (away from the player).
void Wheel(double* x, double* y);

std::vector<GamepadID> GamepadIDs();
std::string GamepadName(GamepadID id);
bool IsStandardGamepadLayoutAvailable(GamepadID id);
bool IsStandardGamepadButtonPressed(GamepadID id, int button);
int StandardGamepadButtonPressDuration(GamepadID id, int button);
bool IsStandardGamepadButtonJustReleased(GamepadID id, int button);
double StandardGamepadAxisValue(GamepadID id, int axis);  // -1 to 1

// Raw device state for one tick, as a test scripts it.
struct RawGamepad {
  GamepadID id = 0;
  std::string name;
  std::array<bool, kGamepadButtonCount> buttons{};
  std::array<double, kGamepadAxisCount> axes{};
};
struct RawInput {
  std::array<bool, static_cast<int>(Key::Count)> keys{};
  std::array<bool, static_cast<int>(MouseButton::Count)> mouse{};
  double cursor_x = 0, cursor_y = 0;
  double wheel_x = 0, wheel_y = 0;
  std::vector<RawGamepad> gamepads;
};

// Feeds the raw state in place of the devices (tests), from the next tick on
// until replaced or cleared; the wheel offsets count for one tick only. The
// durations and releases are derived from the previous tick's state as for
// real devices.
void SetScriptedInput(const RawInput& raw);
// Back to the real devices.
void ClearScriptedInput();

}  // namespace engine
