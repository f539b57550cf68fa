/*
 * Runs the demo-end state under a headless engine with scripted keys and checks when its clock
 * moves. The state first opens a confirmation and holds the clock at 0 until it is answered; after
 * that a key release pushes the clock ahead or ends the scene. The host refreshes input before the
 * state on every tick, and the tests inspect the state's public fields between steps.
 */
#include "game/state/demoend/demoend.hpp"

#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"

namespace {

namespace sd = game::state::demoend;

// Reads the input and runs the state, one tick per step.
class Host : public engine::Game {
 public:
  engine::Result<void> Update() override {
    game::util::input::Update();
    return state.Update();
  }
  void Draw(engine::Image&) override {}
  void Layout(int, int, int* w, int* h) override { *w = 1920, *h = 1080; }
  sd::DemoEnd state;
};

class DemoEndState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    game::util::input::Reset();
    // Current() gives shared settings by reference, so without this copy the test's resolution
    // would outlive it.
    saved = game::settings::Current();
    game::settings::Current().Resolution = "1920x1080";
  }
  void TearDown() override {
    engine::ClearScriptedInput();
    game::util::input::Reset();
    game::settings::Current() = saved;
  }
  // A plain step costs one tick, a released one two; raw keeps its keys between calls.
  void Step(bool released = false) {
    // A release needs a press on the tick before.
    if (released) {
      raw.keys[int(engine::Key::Z)] = true;
      engine::SetScriptedInput(raw);
      ASSERT_TRUE(engine::StepGame(host, false));
      raw.keys[int(engine::Key::Z)] = false;
    }
    engine::SetScriptedInput(raw);
    ASSERT_TRUE(engine::StepGame(host, false));
  }
  // Past the question with "no": the roll at clock 0.
  void SkipQuestion() {
    Step();
    ASSERT_TRUE(host.state.Confirm);
    EXPECT_EQ(host.state.Confirm->ID, "save-demo");
    host.state.Confirm->Value = "no";
    Step();
    ASSERT_FALSE(host.state.Confirm);
    EXPECT_EQ(host.state.Menu.Mode, "");
  }

  Host host;
  engine::RawInput raw;
  game::settings::Settings saved;
};

TEST_F(DemoEndState, TheClockStandsWhileTheQuestionIsOpen) {
  Step();
  Step();
  Step();
  EXPECT_EQ(host.state.Tick.Elapsed(), 0);
  // The answer is picked up on the next step, which leaves the clock at 0 too.
  host.state.Confirm->Value = "yes";
  Step();
  EXPECT_FALSE(host.state.Confirm);
  EXPECT_EQ(host.state.Menu.Mode, "save");
  EXPECT_EQ(host.state.Tick.Elapsed(), 0);
}

TEST_F(DemoEndState, AReleaseJumpsTheRollUntilItEnds) {
  SkipQuestion();
  Step();
  EXPECT_EQ(host.state.Tick.Elapsed(), 1);
  struct Case {
    int at;
    int after;
    bool over;
  };
  // For 500 the clock starts at 499, the press makes it 500 and the release 503. At 980 the
  // release ends the scene instead, and the clock gains just one.
  for (const auto& c : {Case{500, 503, false}, Case{979, 982, false}, Case{980, 981, true}}) {
    SCOPED_TRACE(c.at);
    host.state.IsSceneOver = false;
    // The press tick first moves the clock by one.
    host.state.Tick = game::tick::Tick(c.at - 1, 0, 0);
    Step(true);
    EXPECT_EQ(host.state.Tick.Elapsed(), c.after);
    EXPECT_EQ(host.state.IsSceneOver, c.over);
  }
}

}  // namespace
