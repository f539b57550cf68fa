// The game's input questions for one tick, over mouse, keyboard and gamepads
// alike. Update runs once per tick before the scene; every query answers from
// that tick's state. A gamepad query that answers true marks the gamepad as
// in use, which switches cursors and button glyphs; moving the mouse ends it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/input.hpp"

namespace game::util::input {

// "ps" (a PlayStation-family pad), "x" (any other) or empty (none connected).
using GamepadType = std::string;

struct GamepadIcon {
  engine::Image Normal;
  engine::Image Hovered;
};

inline constexpr int AXIS_ID_LEFT = 0;
inline constexpr int AXIS_ID_RIGHT = 1;

void Update();

bool IsForwardJustReleased();
bool IsForwardJustPressed();
bool IsForwardKeyPressed();
bool IsGamepadForwardJustPressed();
bool IsGamepadForwardJustReleased();
bool IsSkipButtonPressed();
bool IsBacklogButtonJustReleased();
bool IsPauseButtonJustReleased();
bool IsBackJustReleased();
bool IsSwitchJustReleased();
bool IsSceneChangeKeyJustReleased();
bool IsUpJustPressed();
bool IsDownJustPressed();
bool IsLeftJustPressed();
bool IsRightJustPressed();
// "up", "down", "left", "right" or empty.
std::string RightStickJustPressed();
// Sum over the pads of the left stick, each value counted above 0.2.
std::pair<double, double> LeftAxis();

// The glyph pair images/ui/gamepad/<type>/<name>_normal.png and _hovered.png.
engine::Result<GamepadIcon> NewGamepadIcon(const GamepadType& type, const std::string& name);

// The process-wide values other packages read.
const std::vector<engine::GamepadID>& GamepadIDs();
bool UsingGamepad();
bool UsingGamepadSwitched();
const GamepadType& CurrentGamepadType();

// Where the raw input comes from: the engine, or a stand-in in tests.
class Device {
 public:
  virtual ~Device() = default;
  virtual bool IsKeyPressed(engine::Key k) = 0;
  virtual int KeyPressDuration(engine::Key k) = 0;
  virtual bool IsKeyJustReleased(engine::Key k) = 0;
  virtual bool IsMouseButtonPressed(engine::MouseButton b) = 0;
  virtual int MouseButtonPressDuration(engine::MouseButton b) = 0;
  virtual bool IsMouseButtonJustReleased(engine::MouseButton b) = 0;
  virtual void CursorPosition(double* x, double* y) = 0;
  virtual void Wheel(double* x, double* y) = 0;
  virtual std::vector<engine::GamepadID> GamepadIDs() = 0;
  virtual std::string GamepadName(engine::GamepadID id) = 0;
  virtual bool IsButtonPressed(engine::GamepadID id, int button) = 0;
  virtual int ButtonPressDuration(engine::GamepadID id, int button) = 0;
  virtual bool IsButtonJustReleased(engine::GamepadID id, int button) = 0;
  virtual double AxisValue(engine::GamepadID id, int axis) = 0;
};

// nullptr goes back to the engine. Not owned.
void SetDevice(Device* d);
// Back to the state of a fresh start (tests).
void Reset();

// The direction name of a stick and the ticks since it began to point there.
std::pair<std::string, long long> StickState(int axisID);

}  // namespace game::util::input
