/*
 * Checks the queries of game::util::input by feeding them hand-written ticks and reading the
 * answers back. A test describes the raw state of one tick, a fake device works out press
 * durations and releases from the tick before, then in::Update runs and the queries are asked. The
 * queried state outlives a single test, so it is reset between tests. Some queries also switch
 * input over to the gamepad as they answer, so the order of ticks and questions matters. The last
 * test sends the same queries through the engine's scripted input instead.
 */
#include "game/util/input/input.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/run.hpp"

namespace {

namespace in = game::util::input;
using engine::Key;
using engine::MouseButton;

struct Pad {
  engine::GamepadID id = 0;
  std::string name = "Xbox Controller";
  std::set<int> held;
  // Read by index: 0 and 1 are the left stick's horizontal and vertical axes, 2 is the right
  // stick's horizontal one. Negative means left or up.
  std::array<double, 4> axes{};
};

// Describes a whole tick, not a change: a key or button that is not listed counts as let go, and a
// pad left out counts as unplugged.
struct Raw {
  std::set<Key> keys;
  std::set<MouseButton> mouse;
  double x = 0, y = 0, wheel = 0;
  std::vector<Pad> pads;
};

// Holds one tick of raw state, with durations and releases derived from the
// previous tick as the engine does.
class Fake final : public in::Device {
 public:
  void Next(const Raw& r) {
    Step(keyDur_, keyRel_, r.keys);
    Step(mouseDur_, mouseRel_, r.mouse);
    std::map<engine::GamepadID, std::map<int, int>> padDur;
    std::map<engine::GamepadID, std::set<int>> padRel;
    // The pad maps are rebuilt from the pads present in this tick. A pad that is missing loses its
    // durations and reports no release, so a test that wants a button release must keep the pad in
    // the list with nothing held.
    for (const auto& p : r.pads) {
      padDur[p.id] = padDur_[p.id];
      Step(padDur[p.id], padRel[p.id], p.held);
    }
    padDur_ = padDur;
    padRel_ = padRel;
    raw_ = r;
  }
  bool IsKeyPressed(Key k) override { return Dur(keyDur_, k) > 0; }
  int KeyPressDuration(Key k) override { return Dur(keyDur_, k); }
  bool IsKeyJustReleased(Key k) override { return keyRel_.count(k) > 0; }
  bool IsMouseButtonPressed(MouseButton b) override { return Dur(mouseDur_, b) > 0; }
  int MouseButtonPressDuration(MouseButton b) override { return Dur(mouseDur_, b); }
  bool IsMouseButtonJustReleased(MouseButton b) override { return mouseRel_.count(b) > 0; }
  void CursorPosition(double* x, double* y) override { *x = raw_.x, *y = raw_.y; }
  void Wheel(double* x, double* y) override { *x = 0, *y = raw_.wheel; }
  std::vector<engine::GamepadID> GamepadIDs() override {
    std::vector<engine::GamepadID> ids;
    for (const auto& p : raw_.pads) ids.push_back(p.id);
    return ids;
  }
  std::string GamepadName(engine::GamepadID id) override { return P(id) ? P(id)->name : ""; }
  bool IsButtonPressed(engine::GamepadID id, int b) override { return ButtonPressDuration(id, b) > 0; }
  // Indexing adds an empty entry for an unknown id, which then reads as 0; Next replaces the whole
  // map on the following tick.
  int ButtonPressDuration(engine::GamepadID id, int b) override { return Dur(padDur_[id], b); }
  bool IsButtonJustReleased(engine::GamepadID id, int b) override { return padRel_[id].count(b) > 0; }
  double AxisValue(engine::GamepadID id, int axis) override { return P(id) ? P(id)->axes.at(axis) : 0; }

 private:
  // Held for two ticks and then let go, a key counts 1, 2, 0 and is in rel on the third tick
  // alone: its count is 0 by the fourth, so the d > 0 test keeps it from being released twice.
  // Releases are collected before the held keys are counted up.
  template <class K>
  static void Step(std::map<K, int>& dur, std::set<K>& rel, const std::set<K>& held) {
    rel.clear();
    for (auto& [k, d] : dur)
      if (d > 0 && !held.count(k)) rel.insert(k), d = 0;
    for (const auto& k : held) ++dur[k];
  }
  template <class K>
  static int Dur(const std::map<K, int>& m, K k) {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
  }
  // The pointer leads into raw_, so it is good only until the next call of Next. It is null for a
  // pad that is not in the current tick.
  const Pad* P(engine::GamepadID id) const {
    for (const auto& p : raw_.pads)
      if (p.id == id) return &p;
    return nullptr;
  }
  Raw raw_;
  std::map<Key, int> keyDur_;
  std::set<Key> keyRel_;
  std::map<MouseButton, int> mouseDur_;
  std::set<MouseButton> mouseRel_;
  std::map<engine::GamepadID, std::map<int, int>> padDur_;
  std::map<engine::GamepadID, std::set<int>> padRel_;
};

class InputTest : public ::testing::Test {
 protected:
  // The input state belongs to the namespace, not to the fixture, so whatever an earlier test left
  // behind is cleared first.
  void SetUp() override {
    in::Reset();
    in::SetDevice(&fake_);
  }
  void TearDown() override {
    // fake_ dies with the fixture, so the input code must let go of its address here.
    in::SetDevice(nullptr);
    in::Reset();
  }
  void Tick(const Raw& r) {
    // The device has to hold the new tick before in::Update runs, or the update would work on the
    // previous one.
    fake_.Next(r);
    in::Update();
  }
  // The pad keeps id 0 from call to call, so durations carry over between ticks. Without arguments
  // it is connected but idle, which is how the tests let go of a button.
  static Raw WithPad(std::set<int> held = {}, std::array<double, 4> axes = {}) {
    Raw r;
    r.pads.push_back(Pad{0, "Xbox Controller", std::move(held), axes});
    return r;
  }
  // Starts gamepad use with a tick of a pushed button.
  void UsePad() {
    Tick(WithPad({0}));
    // Asking is part of the setup: the query itself puts the gamepad in use. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    ASSERT_TRUE(in::IsForwardKeyPressed());
    Tick(WithPad());
    ASSERT_TRUE(in::UsingGamepad());
  }
  Fake fake_;
};

// The first release, of button 9, only moves input to the pad; it takes a second push and release,
// here of button 0, to get an answer.
TEST_F(InputTest, SceneChangeReleaseFirstSwitchesToThePad) {
  Tick(WithPad({9}));
  EXPECT_FALSE(in::IsSceneChangeKeyJustReleased());
  Tick(WithPad());
  EXPECT_FALSE(in::IsSceneChangeKeyJustReleased());  // the switching release
  EXPECT_TRUE(in::UsingGamepad());
  Tick(WithPad({0}));
  Tick(WithPad());
  EXPECT_TRUE(in::IsSceneChangeKeyJustReleased());
  // The mouse side answers at once and ends gamepad use.
  Raw click = WithPad();
  click.mouse = {MouseButton::Left};
  Tick(click);
  // The mouse button is no longer listed, so this is its release tick. The pad stays connected
  // throughout, which shows that its mere presence does not bring gamepad use back.
  Tick(WithPad());
  EXPECT_TRUE(in::IsSceneChangeKeyJustReleased());
  EXPECT_FALSE(in::UsingGamepad());
}

TEST_F(InputTest, MouseMovementEndsGamepadUseForOneSwitchedTick) {
  UsePad();
  Raw moved = WithPad();
  moved.x = 1.7;  // cut to whole pixels: 1
  Tick(moved);
  EXPECT_FALSE(in::UsingGamepad());
  EXPECT_TRUE(in::UsingGamepadSwitched());
  moved.x = 1.2;  // still pixel 1
  Tick(moved);
  EXPECT_FALSE(in::UsingGamepadSwitched());
  // Query side effects do not count as a switch of the tick.
  UsePad();
  EXPECT_FALSE(in::UsingGamepadSwitched());
}

TEST_F(InputTest, StickAutoRepeat) {
  // From the keyboard-and-mouse state the push answers on its own tick.
  std::vector<int> ups;
  for (int t = 0; t < 20; ++t) {
    Tick(WithPad({}, {0, -0.95, 0, 0}));
    if (in::IsUpJustPressed()) ups.push_back(t);
  }
  // A held stick repeats every six ticks, counted from the first press.
  EXPECT_EQ(ups, (std::vector<int>{0, 6, 12, 18}));
  EXPECT_TRUE(in::UsingGamepad());
  // Released, then pushed while the pad is in use: first press a tick later.
  Tick(WithPad());
  EXPECT_EQ(in::StickState(in::AXIS_ID_LEFT).first, "");
  std::vector<int> downs;
  for (int t = 0; t < 8; ++t) {
    Tick(WithPad({}, {0, 0.9, 0, 0}));
    if (in::IsDownJustPressed()) downs.push_back(t);
    EXPECT_FALSE(in::IsUpJustPressed());
  }
  // The same spacing of six, shifted by the one tick the first press waits. The push is exactly
  // 0.9, so the limit itself still counts as a direction.
  EXPECT_EQ(downs, (std::vector<int>{1, 7}));
  // A lean under 0.9 gives no direction.
  Tick(WithPad({}, {-0.89, 0, 0, 0}));
  Tick(WithPad({}, {-0.89, 0, 0, 0}));
  EXPECT_FALSE(in::IsLeftJustPressed());
}

TEST_F(InputTest, DiagonalsAndConflictingPadsGiveNoDirection) {
  // Fifteen ticks reach past two repeats, whether counted 0, 6, 12 or 1, 7, 13, so a late answer
  // would show as well.
  for (int t = 0; t < 15; ++t) {
    Tick(WithPad({}, {0.95, -0.95, 0, 0}));
    EXPECT_FALSE(in::IsUpJustPressed() || in::IsRightJustPressed()) << t;
    EXPECT_EQ(in::StickState(in::AXIS_ID_LEFT).second, 0);
  }
  in::Reset();
  Raw two;
  // Each pad alone gives a clear direction, one up and one left; together they disagree and
  // neither counts.
  two.pads = {Pad{0, "a", {}, {0, -1, 0, 0}}, Pad{1, "b", {}, {-1, 0, 0, 0}}};
  for (int t = 0; t < 15; ++t) {
    Tick(two);
    EXPECT_FALSE(in::IsUpJustPressed() || in::IsLeftJustPressed()) << t;
  }
}

TEST_F(InputTest, DpadAndArrowsPressOnce) {
  std::vector<bool> pad;
  // Eight ticks would be enough for a held stick to repeat at tick 6; the button must not.
  for (int t = 0; t < 8; ++t) {
    Tick(WithPad({12}));
    pad.push_back(in::IsUpJustPressed());
  }
  EXPECT_EQ(pad, (std::vector<bool>{true, false, false, false, false, false, false, false}));
  EXPECT_TRUE(in::UsingGamepad());
  Raw arrow = WithPad();
  arrow.keys = {Key::ArrowRight};
  Tick(arrow);
  EXPECT_TRUE(in::IsRightJustPressed());
  EXPECT_FALSE(in::UsingGamepad());
  Tick(arrow);
  EXPECT_FALSE(in::IsRightJustPressed());
}

TEST_F(InputTest, RightStick) {
  UsePad();
  std::vector<std::string> got;
  for (int t = 0; t < 8; ++t) {
    Tick(WithPad({}, {0, 0, -1, 0}));
    got.push_back(in::RightStickJustPressed());
  }
  // The pad is already in use, so the first answer comes at tick 1 and the repeat six ticks later,
  // at 7.
  EXPECT_EQ(got, (std::vector<std::string>{"", "left", "", "", "", "", "", "left"}));
  EXPECT_FALSE(in::IsLeftJustPressed());  // the left stick is neutral
}

// Escape answers both the back and the pause query. Unlike the scene change query, the pad rows
// expect an answer on the very release that starts gamepad use.
TEST_F(InputTest, KeysAndButtons) {
  struct Case {
    const char* name;
    Raw held;         // held for one tick, then let go
    bool (*query)();  // asked on the release tick
    bool want;
    bool wantPad;     // gamepad in use afterwards
  } cases[] = {
      {"escape backs", [] { Raw r; r.keys = {Key::Escape}; return r; }(), in::IsBackJustReleased, true, false},
      {"escape pauses", [] { Raw r; r.keys = {Key::Escape}; return r; }(), in::IsPauseButtonJustReleased, true, false},
      {"q backs", [] { Raw r; r.keys = {Key::Q}; return r; }(), in::IsBackJustReleased, true, false},
      {"b backs", WithPad({1}), in::IsBackJustReleased, true, true},
      {"start pauses", WithPad({9}), in::IsPauseButtonJustReleased, true, true},
      {"y opens backlog", WithPad({3}), in::IsBacklogButtonJustReleased, true, true},
      {"x switches", WithPad({2}), in::IsSwitchJustReleased, true, true},
      {"z forwards", [] { Raw r; r.keys = {Key::Z}; return r; }(), in::IsForwardJustReleased, true, false},
      {"space forwards", [] { Raw r; r.keys = {Key::Space}; return r; }(), in::IsForwardJustReleased, true, false},
      {"a forwards", WithPad({0}), in::IsForwardJustReleased, true, true},
      {"a pad forwards", WithPad({0}), in::IsGamepadForwardJustReleased, true, true},
      {"z is no pad forward", [] { Raw r; r.keys = {Key::Z}; return r; }(), in::IsGamepadForwardJustReleased, false, false},
      {"enter is no forward", [] { Raw r; r.keys = {Key::Enter}; return r; }(), in::IsForwardJustReleased, false, false},
  };
  for (const auto& c : cases) {
    in::Reset();
    // Assigned in place, so the device address given in SetUp stays valid while durations from the
    // previous row vanish.
    fake_ = Fake{};
    Raw none;
    // The pads stay connected with their buttons up; dropping them would make the fake forget the
    // press and report no release.
    none.pads = c.held.pads;
    for (auto& p : none.pads) p.held.clear();
    Tick(c.held);
    EXPECT_FALSE(c.query()) << c.name << " while held";
    Tick(none);
    EXPECT_EQ(c.query(), c.want) << c.name;
    EXPECT_EQ(in::UsingGamepad(), c.wantPad) << c.name;
  }
}

TEST_F(InputTest, HeldAndPressedQueries) {
  Tick(WithPad({0}));
  EXPECT_TRUE(in::IsGamepadForwardJustPressed());
  EXPECT_TRUE(in::IsForwardJustPressed());
  EXPECT_FALSE(in::IsGamepadForwardJustReleased());
  // The duration is now 2, so the button still counts as held but no longer as just pressed.
  Tick(WithPad({0}));
  EXPECT_FALSE(in::IsForwardJustPressed());
  EXPECT_TRUE(in::IsForwardKeyPressed());
  EXPECT_FALSE(in::IsGamepadForwardJustReleased());
  Tick(WithPad());
  EXPECT_TRUE(in::IsGamepadForwardJustReleased());

  Tick(WithPad({5}));
  EXPECT_TRUE(in::IsSkipButtonPressed());
  // No pad is listed from here on, so the skip answer can only come from the S key.
  Raw s;
  s.keys = {Key::S};
  Tick(s);
  EXPECT_TRUE(in::IsSkipButtonPressed());
  Raw click;
  click.mouse = {MouseButton::Left};
  Tick(click);
  EXPECT_TRUE(in::IsForwardJustPressed());
}

// The wheel has nothing to let go, so an upward turn answers the release query on its own tick.
TEST_F(InputTest, Wheel) {
  Raw up;
  up.wheel = 1;
  Tick(up);
  EXPECT_TRUE(in::IsBacklogButtonJustReleased());
  Raw down;
  down.wheel = -1;
  Tick(down);
  EXPECT_FALSE(in::IsBacklogButtonJustReleased());
}

TEST_F(InputTest, LeftAxisSumsPadsAboveTheDeadZone) {
  Raw two;
  two.pads = {Pad{0, "a", {}, {0.6, 0.2, 0, 0}}, Pad{1, "b", {}, {0.6, -0.3, 0, 0}}};
  Tick(two);
  auto [x, y] = in::LeftAxis();
  // 0.6 + 0.6 is not cut back to 1. For y, the 0.2 of the first pad falls in the dead zone and is
  // dropped before summing, leaving -0.3 rather than -0.1.
  EXPECT_DOUBLE_EQ(x, 1.2);
  EXPECT_DOUBLE_EQ(y, -0.3);
  // Reading the axes does not start gamepad use, although the stick's direction queries do.
  EXPECT_FALSE(in::UsingGamepad());
}

// The letters PS inside FPS must not match, and one PlayStation pad decides the answer wherever it
// stands in the list. Ids start at 0 again in each row, so the answer has to follow the current
// names, not an earlier name of the same id.
TEST_F(InputTest, GamepadFamily) {
  struct Case {
    std::vector<std::string> names;
    const char* want;
  } cases[] = {
      {{}, ""},
      {{"Xbox Wireless Controller"}, "x"},
      {{"PS5 Controller"}, "ps"},
      {{"Sony PlayStation Pad"}, "ps"},
      {{"FPS Pad"}, "x"},
      {{"FPS PlayStation Pad"}, "ps"},
      {{"Xbox", "PS4 Controller"}, "ps"},
      {{"PS4 Controller", "Xbox"}, "ps"},
  };
  for (const auto& c : cases) {
    Raw r;
    int id = 0;
    for (const auto& n : c.names) r.pads.push_back(Pad{id++, n, {}, {}});
    Tick(r);
    EXPECT_EQ(in::CurrentGamepadType(), c.want) << (c.names.empty() ? "none" : c.names[0]);
    EXPECT_EQ(in::GamepadIDs().size(), c.names.size());
  }
}

TEST(GamepadIcon, LoadsBothImages) {
  // Loading the icons creates images, so the engine has to be up first.
  ASSERT_TRUE(engine::InitHeadless());
  for (const char* type : {"x", "ps"}) {
    for (const char* glyph : {"x", "y", "rs"}) {
      auto icon = in::NewGamepadIcon(type, glyph);
      ASSERT_TRUE(icon) << icon.error().Message();
      EXPECT_TRUE(icon->Normal.Valid());
      EXPECT_TRUE(icon->Hovered.Valid());
      EXPECT_EQ(icon->Normal.Width(), 24);
    }
  }
  auto missing = in::NewGamepadIcon("x", "nothing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));
}

}  // namespace

namespace {

// The same queries through the engine's own input, scripted tick by tick.
class Probe final : public engine::Game {
 public:
  engine::Result<void> Update() override {
    in::Update();
    // Asked once per tick inside Update and stored, because asking can itself switch to the
    // gamepad; the test reads the stored answers after the step.
    sceneChange = in::IsSceneChangeKeyJustReleased();
    up = in::IsUpJustPressed();
    return {};
  }
  void Draw(engine::Image&) override {}
  void Layout(int, int, int* w, int* h) override { *w = 320, *h = 180; }
  bool sceneChange = false, up = false;
};

TEST(InputEngine, ScriptedTicks) {
  ASSERT_TRUE(engine::InitHeadless());
  // No device is set here, so the queries read what SetScriptedInput supplies.
  in::Reset();
  Probe g;
  auto tick = [&](const engine::RawInput& r) {
    engine::SetScriptedInput(r);
    ASSERT_TRUE(engine::StepGame(g, false));
  };
  engine::RawInput pad;
  pad.gamepads.push_back(engine::RawGamepad{0, "PS4 Controller", {}, {}});
  engine::RawInput start = pad;
  start.gamepads[0].buttons[9] = true;
  tick(pad);
  tick(start);
  tick(pad);
  // As with the fake device, the first release only switches to the pad; the second round below
  // gets the answer.
  EXPECT_FALSE(g.sceneChange);
  EXPECT_TRUE(in::UsingGamepad());
  EXPECT_EQ(in::CurrentGamepadType(), "ps");
  tick(start);
  tick(pad);
  EXPECT_TRUE(g.sceneChange);
  engine::RawInput stick = pad;
  stick.gamepads[0].axes[1] = -1;
  tick(stick);
  EXPECT_FALSE(g.up);  // pushed while the pad is in use: next tick
  tick(stick);
  EXPECT_TRUE(g.up);
  engine::RawInput moved = pad;
  moved.cursor_x = 10;
  tick(moved);
  EXPECT_FALSE(in::UsingGamepad());
  EXPECT_TRUE(in::UsingGamepadSwitched());
  // The script and the input state both outlast this test, so both are cleared.
  engine::ClearScriptedInput();
  in::Reset();
}

}  // namespace
