/*
 * Answers input questions by combining live device readings with a small process-wide state.
 * Update refreshes that state: the pad list, the pad family, the stick directions with their tick
 * counts, and whether the pad is in use. The queries walk the stored pad list but ask the device
 * for the buttons themselves, so before the first Update no pad is heard. Asking can change state:
 * many queries set the in-use flag, and the order of tests inside them decides which input gets to
 * set it.
 */
#include "game/util/input/input.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>

#include "engine/fault.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "lib/assets.hpp"

namespace game::util::input {

namespace {

using engine::Key;
using engine::MouseButton;

class EngineDevice final : public Device {
 public:
  bool IsKeyPressed(Key k) override { return engine::IsKeyPressed(k); }
  int KeyPressDuration(Key k) override { return engine::KeyPressDuration(k); }
  bool IsKeyJustReleased(Key k) override { return engine::IsKeyJustReleased(k); }
  bool IsMouseButtonPressed(MouseButton b) override { return engine::IsMouseButtonPressed(b); }
  int MouseButtonPressDuration(MouseButton b) override { return engine::MouseButtonPressDuration(b); }
  bool IsMouseButtonJustReleased(MouseButton b) override { return engine::IsMouseButtonJustReleased(b); }
  void CursorPosition(double* x, double* y) override { engine::CursorPosition(x, y); }
  void Wheel(double* x, double* y) override { engine::Wheel(x, y); }
  std::vector<engine::GamepadID> GamepadIDs() override { return engine::GamepadIDs(); }
  std::string GamepadName(engine::GamepadID id) override { return engine::GamepadName(id); }
  bool IsButtonPressed(engine::GamepadID id, int b) override {
    return engine::IsStandardGamepadButtonPressed(id, b);
  }
  int ButtonPressDuration(engine::GamepadID id, int b) override {
    return engine::StandardGamepadButtonPressDuration(id, b);
  }
  bool IsButtonJustReleased(engine::GamepadID id, int b) override {
    return engine::IsStandardGamepadButtonJustReleased(id, b);
  }
  double AxisValue(engine::GamepadID id, int axis) override { return engine::StandardGamepadAxisValue(id, axis); }
};

// Buttons of the standard layout.
constexpr int kA = 0, kB = 1, kX = 2, kY = 3, kRightShoulder = 5, kStart = 9;
constexpr int kUp = 12, kDown = 13, kLeft = 14, kRight = 15;

constexpr double kStickThreshold = 0.9;
constexpr double kAxisDeadZone = 0.2;
constexpr long long kRepeatPeriod = 6;

// One stick's direction and a count of the ticks spent in it. The count goes back to 0 with each
// change, and UpdateSticks advances it once per tick.
struct Stick {
  std::string dir;
  long long count = 0;
  void Change(const std::string& d) {
    dir = d;
    count = 0;
  }
};

struct State {
  std::vector<engine::GamepadID> gamepadIDs;
  bool usingGamepad = false;
  bool usingGamepadSwitched = false;
  GamepadType currentGamepadType;
  int mx = 0, my = 0;
  std::array<Stick, 2> axises;
};

State& S() {
  static State s;
  return s;
}

// Null selects the engine's device. D looks here on each call, so a swap takes effect at once, but
// the stored pad list stays that of the old device until the next Update.
Device* current = nullptr;

Device& D() {
  static EngineDevice engineDevice;
  return current != nullptr ? *current : engineDevice;
}

// Stops at the first pad that passes the test and marks the gamepad as in use; when none passes,
// the flag is left alone. It suits only questions whose true answer should switch the game to the
// pad.
template <class F>
bool AnyPad(F&& test) {
  for (auto id : S().gamepadIDs) {
    if (test(id)) {
      S().usingGamepad = true;
      return true;
    }
  }
  return false;
}

bool PadReleased(int button) {
  return AnyPad([&](engine::GamepadID id) { return D().IsButtonJustReleased(id, button); });
}

// Only a duration of exactly 1 counts, so a button held on to 2, 3 and beyond does not answer
// again.
bool PadJustPressed(int button) {
  return AnyPad([&](engine::GamepadID id) { return D().ButtonPressDuration(id, button) == 1; });
}

bool KeyReleased(Key k) { return D().IsKeyJustReleased(k); }
bool KeyJustPressed(Key k) { return D().KeyPressDuration(k) == 1; }

bool ContainsText(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// One matching pad among several is enough for "ps". The match is case-sensitive, and a name with
// "FPS" in it needs "PlayStation" to qualify: "PS4 Controller" gives "ps", "FPS Pad" gives "x".
GamepadType FamilyOf(const std::vector<engine::GamepadID>& ids) {
  if (ids.empty()) return "";
  for (auto id : ids) {
    std::string name = D().GamepadName(id);
    if ((ContainsText(name, "PS") && !ContainsText(name, "FPS")) || ContainsText(name, "PlayStation")) return "ps";
  }
  return "x";
}

void UpdateSticks() {
  State& s = S();
  if (s.usingGamepad) {
    debugprint::Add(fmt::format("axis x: {}, y: {}", s.axises[AXIS_ID_LEFT].dir, s.axises[AXIS_ID_RIGHT].dir));
  }
  // Counting comes before reading, so a direction that changes in this tick stands at 0 and
  // reaches 1 at the next Update.
  for (auto& st : s.axises) ++st.count;
  for (int stick = 0; stick < 2; ++stick) {
    Stick& st = s.axises[stick];
    // Stick 0 reads axes 0 and 1, stick 1 reads axes 2 and 3.
    int hAxis = stick * 2, vAxis = stick * 2 + 1;
    bool any = false;
    for (auto id : s.gamepadIDs) {
      double h = D().AxisValue(id, hAxis);
      double v = D().AxisValue(id, vAxis);
      const char* results[4] = {v <= -kStickThreshold ? "up" : nullptr, v >= kStickThreshold ? "down" : nullptr,
                                h <= -kStickThreshold ? "left" : nullptr, h >= kStickThreshold ? "right" : nullptr};
      for (const char* r : results) {
        if (r == nullptr) continue;
        any = true;
        if (st.dir != r) st.Change(r);
        // The push that brings the pad into use gets one extra count: a new direction goes from 0
        // to 1 at once, so StickRepeat can answer in this same tick.
        if (!s.usingGamepad) {
          s.usingGamepad = true;
          ++st.count;
        }
      }
    }
    // The stick is neutral only when no pad pushes it. Testing for an already empty direction
    // keeps the count from restarting on every idle tick.
    if (!any && !st.dir.empty()) st.Change("");
  }
}

// True at counts 1, 7, 13 and so on: once as the push begins, then every 6 ticks while it is held.
// It does not mark the gamepad as in use, so the caller must.
bool StickRepeat(int stick, std::string_view dir) {
  const Stick& st = S().axises[stick];
  return !st.dir.empty() && st.dir == dir && st.count % kRepeatPeriod == 1;
}

// The pad is asked first: an arrow key pressed in the same tick as a pad answer is not looked at
// and cannot take the in-use flag back.
bool Direction(std::string_view dir, int padButton, Key arrow) {
  if (StickRepeat(AXIS_ID_LEFT, dir)) {
    S().usingGamepad = true;
    return true;
  }
  if (PadJustPressed(padButton)) return true;
  if (KeyJustPressed(arrow)) {
    S().usingGamepad = false;
    return true;
  }
  return false;
}

}  // namespace

void SetDevice(Device* d) { current = d; }

// The device set by SetDevice stays in place.
void Reset() { S() = State{}; }

void Update() {
  State& s = S();
  // Taken before sticks and cursor are read, so the switched flag tells of a change made within
  // this Update.
  bool before = s.usingGamepad;
  s.gamepadIDs = D().GamepadIDs();
  s.currentGamepadType = FamilyOf(s.gamepadIDs);
  UpdateSticks();
  double cx = 0, cy = 0;
  D().CursorPosition(&cx, &cy);
  // Whole pixels are compared, so a drift from 10.2 to 10.9 is no movement. This comes after the
  // sticks, so a moved mouse wins over a stick pushed in the same tick.
  int x = static_cast<int>(cx), y = static_cast<int>(cy);
  if (x != s.mx || y != s.my) {
    s.usingGamepad = false;
    s.mx = x;
    s.my = y;
  }
  s.usingGamepadSwitched = s.usingGamepad != before;
}

bool IsForwardJustReleased() {
  return PadReleased(kA) || KeyReleased(Key::Z) || KeyReleased(Key::Space) ||
         D().IsMouseButtonJustReleased(MouseButton::Left);
}

bool IsForwardJustPressed() {
  return PadJustPressed(kA) || KeyJustPressed(Key::Z) || KeyJustPressed(Key::Space) ||
         D().MouseButtonPressDuration(MouseButton::Left) == 1;
}

bool IsForwardKeyPressed() {
  return AnyPad([](engine::GamepadID id) { return D().IsButtonPressed(id, kA); }) || D().IsKeyPressed(Key::Z) ||
         D().IsKeyPressed(Key::Space) || D().IsMouseButtonPressed(MouseButton::Left);
}

bool IsGamepadForwardJustPressed() { return PadJustPressed(kA); }

bool IsGamepadForwardJustReleased() { return PadReleased(kA); }

bool IsSkipButtonPressed() {
  return AnyPad([](engine::GamepadID id) { return D().IsButtonPressed(id, kX) || D().IsButtonPressed(id, kRightShoulder); }) ||
         D().IsKeyPressed(Key::S);
}

bool IsBacklogButtonJustReleased() {
  if (PadReleased(kY)) return true;
  double wx = 0, wy = 0;
  D().Wheel(&wx, &wy);
  return wy > 0;
}

// No query uses up its input: Space also answers the forward queries and Escape also answers
// IsBackJustReleased, so a caller asking both in one tick gets both.
bool IsPauseButtonJustReleased() {
  return PadReleased(kStart) || KeyReleased(Key::Space) || KeyReleased(Key::Escape);
}

bool IsBackJustReleased() {
  return PadReleased(kB) || KeyReleased(Key::Escape) || KeyReleased(Key::Backspace) || KeyReleased(Key::Q);
}

bool IsSwitchJustReleased() { return PadReleased(kX); }

// Walks the pads without AnyPad, which would set the in-use flag before it could be tested here.
// The first pad with a release decides, and mouse and keys are then not asked.
bool IsSceneChangeKeyJustReleased() {
  State& s = S();
  for (auto id : s.gamepadIDs) {
    if (D().IsButtonJustReleased(id, kA) || D().IsButtonJustReleased(id, kStart)) {
      if (s.usingGamepad) return true;
      // The release that switches to the pad does not also leave the scene.
      s.usingGamepad = true;
      return false;
    }
  }
  if (D().IsMouseButtonJustReleased(MouseButton::Left) || KeyReleased(Key::Z) || KeyReleased(Key::Enter)) {
    s.usingGamepad = false;
    return true;
  }
  return false;
}

bool IsUpJustPressed() { return Direction("up", kUp, Key::ArrowUp); }
bool IsDownJustPressed() { return Direction("down", kDown, Key::ArrowDown); }
bool IsLeftJustPressed() { return Direction("left", kLeft, Key::ArrowLeft); }
bool IsRightJustPressed() { return Direction("right", kRight, Key::ArrowRight); }

// Keeps the same rhythm as StickRepeat, for whichever direction is held.
std::string RightStickJustPressed() {
  const Stick& st = S().axises[AXIS_ID_RIGHT];
  if (st.dir.empty() || st.count % kRepeatPeriod != 1) return "";
  S().usingGamepad = true;
  return st.dir;
}

// The dead zone applies to each axis alone, and the sum is not clamped: two pads at 0.8 give 1.6.
// The in-use flag is not touched.
std::pair<double, double> LeftAxis() {
  double x = 0, y = 0;
  for (auto id : S().gamepadIDs) {
    double h = D().AxisValue(id, 0), v = D().AxisValue(id, 1);
    if (std::abs(h) > kAxisDeadZone) x += h;
    if (std::abs(v) > kAxisDeadZone) y += v;
  }
  return {x, y};
}

// The first image that fails ends the call with its error, so a half-filled icon is never
// returned.
engine::Result<GamepadIcon> NewGamepadIcon(const GamepadType& type, const std::string& name) {
  auto load = [](const std::string& path) -> engine::Result<engine::Image> {
    auto data = lib::ReadFile(lib::FsPath(path));
    if (!data) return engine::Fail(data.error());
    return engine::Image::FromPNG(*data);
  };
  GamepadIcon icon;
  auto normal = load(fmt::format("images/ui/gamepad/{}/{}_normal.png", type, name));
  if (!normal) return engine::Fail(normal.error());
  icon.Normal = *normal;
  auto hovered = load(fmt::format("images/ui/gamepad/{}/{}_hovered.png", type, name));
  if (!hovered) return engine::Fail(hovered.error());
  icon.Hovered = *hovered;
  return icon;
}

// Refers to the live state, which Update overwrites; copy the list to keep one tick's pads.
const std::vector<engine::GamepadID>& GamepadIDs() { return S().gamepadIDs; }
bool UsingGamepad() { return S().usingGamepad; }
bool UsingGamepadSwitched() { return S().usingGamepadSwitched; }
const GamepadType& CurrentGamepadType() { return S().currentGamepadType; }

// The count also runs while the stick is neutral and the name is empty.
std::pair<std::string, long long> StickState(int axisID) {
  const Stick& st = engine::At(S().axises, axisID);
  return {st.dir, st.count};
}

}  // namespace game::util::input
