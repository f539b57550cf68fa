#include "engine/input.hpp"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/input_devices.hpp"
#include "engine/sdl_context.hpp"

namespace engine {
namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kMouseCount = static_cast<int>(MouseButton::Count);

constexpr SDL_Scancode kScancodes[kKeyCount] = {
    SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E, SDL_SCANCODE_F,
    SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
    SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_Q, SDL_SCANCODE_R,
    SDL_SCANCODE_S, SDL_SCANCODE_T, SDL_SCANCODE_U, SDL_SCANCODE_V, SDL_SCANCODE_W, SDL_SCANCODE_X,
    SDL_SCANCODE_Y, SDL_SCANCODE_Z,
    SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
    SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9,
    SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB,
    SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
    SDL_SCANCODE_RALT,
    SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6,
    SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12,
};

// Standard layout index -> SDL controller button; 6 and 7 are the triggers.
constexpr int kTriggerLeft = 6, kTriggerRight = 7;
constexpr SDL_GameControllerButton kPadButtons[kGamepadButtonCount] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_GUIDE,
};
constexpr SDL_GameControllerAxis kPadAxes[kGamepadAxisCount] = {
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};

// ---- the devices, as the events and polls leave them

// The presses and releases of one button seen since the last tick, oldest
// first, and the state the latest left. A tick takes at most one change of
// state from them, so a press and release shorter than a tick, or a release
// and press between two ticks, each reach a tick of their own; the rest wait
// for the ticks after.
class Latch {
 public:
  void Note(bool down) {
    if (down == down_) return;
    down_ = down;
    // A flood beyond this is let go: the latest state takes over once the
    // kept changes are through.
    if (count_ < static_cast<int>(changes_.size())) changes_[count_++] = down;
  }
  // The state this tick sees, from the state the last tick saw; once no
  // change waits, the latest (or, given one, the polled) state.
  bool Take(bool was_down, std::optional<bool> polled = std::nullopt) {
    while (count_ > 0) {
      const bool down = changes_[0];
      std::copy(changes_.begin() + 1, changes_.begin() + count_, changes_.begin());
      --count_;
      if (down != was_down) return down;
    }
    return polled.value_or(down_);
  }
  // Forgets the waiting changes (the latest state stays).
  void Clear() { count_ = 0; }

 private:
  std::array<bool, 8> changes_{};
  int count_ = 0;
  bool down_ = false;
};

struct OpenPad {
  SDL_GameController* controller = nullptr;
  GamepadID id = 0;
  std::array<Latch, kGamepadButtonCount> latched{};
};

struct Devices {
  std::array<Latch, kKeyCount> key_latched{};
  std::array<Latch, kMouseCount> mouse_latched{};
  double wheel_x = 0, wheel_y = 0;
  std::vector<OpenPad> pads;  // in connection order
  detail::PresentTransform transform;
};
Devices g_dev;

void ClearLatches() {
  for (auto& l : g_dev.key_latched) l.Clear();
  for (auto& l : g_dev.mouse_latched) l.Clear();
  for (auto& p : g_dev.pads) {
    for (auto& l : p.latched) l.Clear();
  }
}

int KeyIndexOf(SDL_Scancode sc) {
  for (int i = 0; i < kKeyCount; ++i) {
    if (kScancodes[i] == sc) return i;
  }
  return -1;
}

int MouseIndexOf(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

OpenPad* PadOf(SDL_JoystickID id) {
  for (auto& p : g_dev.pads) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

double AxisValue(Sint16 v) { return std::clamp(v / 32767.0, -1.0, 1.0); }

// Window points to logical screen pixels, through the present transform.
void MapCursor(int wx, int wy, double* x, double* y) {
  double ratio_x = 1, ratio_y = 1;
  SDL_Window* w = detail::Window();
  SDL_Renderer* r = detail::Renderer();
  if (w != nullptr && r != nullptr) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    if (SDL_GetRendererOutputSize(r, &ow, &oh) == 0 && ww > 0 && wh > 0) {
      ratio_x = static_cast<double>(ow) / ww;
      ratio_y = static_cast<double>(oh) / wh;
    }
  }
  const auto& t = g_dev.transform;
  double s = t.scale > 0 ? t.scale : 1;
  *x = (wx * ratio_x - t.offset_x) / s;
  *y = (wy * ratio_y - t.offset_y) / s;
}

// ---- the state one tick sees

struct TickPad {
  GamepadID id = 0;
  std::string name;
  std::array<int, kGamepadButtonCount> duration{};
  std::array<bool, kGamepadButtonCount> released{};
  std::array<double, kGamepadAxisCount> axes{};
};

struct TickState {
  std::array<int, kKeyCount> key_duration{};
  std::array<bool, kKeyCount> key_released{};
  std::array<int, kMouseCount> mouse_duration{};
  std::array<bool, kMouseCount> mouse_released{};
  double cursor_x = 0, cursor_y = 0;
  double wheel_x = 0, wheel_y = 0;
  std::vector<TickPad> pads;
};
TickState g_tick;
std::optional<RawInput> g_script;

const TickPad* TickPadOf(GamepadID id) {
  for (const auto& p : g_tick.pads) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

RawInput ReadDevices() {
  RawInput raw;
  // Keys and buttons follow their events, which SDL derives its own state
  // from as well.
  for (int i = 0; i < kKeyCount; ++i) raw.keys[i] = g_dev.key_latched[i].Take(g_tick.key_duration[i] > 0);
  for (int i = 0; i < kMouseCount; ++i) raw.mouse[i] = g_dev.mouse_latched[i].Take(g_tick.mouse_duration[i] > 0);
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    MapCursor(mx, my, &raw.cursor_x, &raw.cursor_y);
  }
  raw.wheel_x = g_dev.wheel_x;
  raw.wheel_y = g_dev.wheel_y;
  for (auto& p : g_dev.pads) {
    RawGamepad pad;
    pad.id = p.id;
    const char* name = SDL_GameControllerName(p.controller);
    pad.name = name != nullptr ? name : "";
    const TickPad* before = TickPadOf(p.id);
    for (int b = 0; b < kGamepadButtonCount; ++b) {
      const bool was = before != nullptr && before->duration[b] > 0;
      if (b == kTriggerLeft || b == kTriggerRight) {
        auto axis = b == kTriggerLeft ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        pad.buttons[b] = AxisValue(SDL_GameControllerGetAxis(p.controller, axis)) > 0.5;
      } else {
        pad.buttons[b] = p.latched[b].Take(was, SDL_GameControllerGetButton(p.controller, kPadButtons[b]) != 0);
      }
    }
    for (int a = 0; a < kGamepadAxisCount; ++a) {
      pad.axes[a] = AxisValue(SDL_GameControllerGetAxis(p.controller, kPadAxes[a]));
    }
    raw.gamepads.push_back(std::move(pad));
  }
  g_dev.wheel_x = g_dev.wheel_y = 0;
  return raw;
}

// Held: one more tick than before; let go: a release when it had been held.
void Advance(bool held, int* duration, bool* released) {
  *released = !held && *duration > 0;
  *duration = held ? *duration + 1 : 0;
}

void Derive(const RawInput& raw) {
  for (int i = 0; i < kKeyCount; ++i) Advance(raw.keys[i], &g_tick.key_duration[i], &g_tick.key_released[i]);
  for (int i = 0; i < kMouseCount; ++i) Advance(raw.mouse[i], &g_tick.mouse_duration[i], &g_tick.mouse_released[i]);
  g_tick.cursor_x = raw.cursor_x;
  g_tick.cursor_y = raw.cursor_y;
  g_tick.wheel_x = raw.wheel_x;
  g_tick.wheel_y = raw.wheel_y;
  std::vector<TickPad> pads;
  pads.reserve(raw.gamepads.size());
  for (const auto& rp : raw.gamepads) {
    TickPad p;
    for (const auto& old : g_tick.pads) {
      if (old.id == rp.id) p = old;
    }
    p.id = rp.id;
    p.name = rp.name;
    for (int b = 0; b < kGamepadButtonCount; ++b) Advance(rp.buttons[b], &p.duration[b], &p.released[b]);
    for (int a = 0; a < kGamepadAxisCount; ++a) p.axes[a] = std::clamp(rp.axes[a], -1.0, 1.0);
    pads.push_back(std::move(p));
  }
  g_tick.pads = std::move(pads);
}

// Index checks for queries that take any int (or an out-of-range enum).
template <std::size_t N>
int DurationAt(const std::array<int, N>& d, int i) {
  return i >= 0 && i < static_cast<int>(N) ? d[i] : 0;
}
template <std::size_t N>
bool ReleasedAt(const std::array<bool, N>& r, int i) {
  return i >= 0 && i < static_cast<int>(N) && r[i];
}

}  // namespace

namespace detail {

void HandleInputEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (int i = KeyIndexOf(e.key.keysym.scancode); i >= 0) g_dev.key_latched[i].Note(e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (int i = MouseIndexOf(e.button.button); i >= 0) g_dev.mouse_latched[i].Note(e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      g_dev.wheel_x += sign * e.wheel.preciseX;
      g_dev.wheel_y += sign * e.wheel.preciseY;
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (c == nullptr) break;
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (PadOf(id) != nullptr) {
        SDL_GameControllerClose(c);  // already open: the open above added a reference
        break;
      }
      g_dev.pads.push_back(OpenPad{c, id, {}});
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = g_dev.pads.begin(); it != g_dev.pads.end(); ++it) {
        if (it->id == e.cdevice.which) {
          SDL_GameControllerClose(it->controller);
          g_dev.pads.erase(it);
          break;
        }
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (OpenPad* p = PadOf(e.cbutton.which)) {
        for (int b = 0; b < kGamepadButtonCount; ++b) {
          if (kPadButtons[b] == e.cbutton.button && b != kTriggerLeft && b != kTriggerRight) {
            p->latched[b].Note(e.type == SDL_CONTROLLERBUTTONDOWN);
          }
        }
      }
      break;
    default:
      break;
  }
}

void SetPresentTransform(const PresentTransform& t) { g_dev.transform = t; }

void BeginInputTick() {
  if (g_script) {
    // Real presses meanwhile must not surface once the script is cleared.
    ClearLatches();
    g_dev.wheel_x = g_dev.wheel_y = 0;
    Derive(*g_script);
    // The wheel is a movement, not a state: it counts for one tick.
    g_script->wheel_x = g_script->wheel_y = 0;
    return;
  }
  Derive(ReadDevices());
}

}  // namespace detail

bool IsKeyPressed(Key k) { return KeyPressDuration(k) > 0; }
int KeyPressDuration(Key k) { return DurationAt(g_tick.key_duration, static_cast<int>(k)); }
bool IsKeyJustReleased(Key k) { return ReleasedAt(g_tick.key_released, static_cast<int>(k)); }

bool IsMouseButtonPressed(MouseButton b) { return MouseButtonPressDuration(b) > 0; }
int MouseButtonPressDuration(MouseButton b) { return DurationAt(g_tick.mouse_duration, static_cast<int>(b)); }
bool IsMouseButtonJustReleased(MouseButton b) { return ReleasedAt(g_tick.mouse_released, static_cast<int>(b)); }

void CursorPosition(double* x, double* y) {
  *x = g_tick.cursor_x;
  *y = g_tick.cursor_y;
}
void Wheel(double* x, double* y) {
  *x = g_tick.wheel_x;
  *y = g_tick.wheel_y;
}

std::vector<GamepadID> GamepadIDs() {
  std::vector<GamepadID> ids;
  ids.reserve(g_tick.pads.size());
  for (const auto& p : g_tick.pads) ids.push_back(p.id);
  return ids;
}
std::string GamepadName(GamepadID id) {
  const TickPad* p = TickPadOf(id);
  return p != nullptr ? p->name : "";
}
// Every pad the engine lists is opened through the controller mapping
// database, so each one has the standard layout.
bool IsStandardGamepadLayoutAvailable(GamepadID id) { return TickPadOf(id) != nullptr; }
bool IsStandardGamepadButtonPressed(GamepadID id, int button) {
  return StandardGamepadButtonPressDuration(id, button) > 0;
}
int StandardGamepadButtonPressDuration(GamepadID id, int button) {
  const TickPad* p = TickPadOf(id);
  return p != nullptr ? DurationAt(p->duration, button) : 0;
}
bool IsStandardGamepadButtonJustReleased(GamepadID id, int button) {
  const TickPad* p = TickPadOf(id);
  return p != nullptr && ReleasedAt(p->released, button);
}
double StandardGamepadAxisValue(GamepadID id, int axis) {
  const TickPad* p = TickPadOf(id);
  return p != nullptr && axis >= 0 && axis < kGamepadAxisCount ? p->axes[axis] : 0;
}

void SetScriptedInput(const RawInput& raw) { g_script = raw; }
void ClearScriptedInput() { g_script.reset(); }

}  // namespace engine
