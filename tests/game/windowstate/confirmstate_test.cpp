/*
 * Plays mouse, keyboard and gamepad input against the state of a yes/no question and checks the
 * answer and the sounds. The fixture acts as the window's owner: while no question is open a
 * forward release may create one, and from then on each tick only updates it. An empty Value means
 * the question is still open; otherwise it holds "yes" or "no". Every test that opens a question
 * by a click also relies on that same click not answering it.
 */
#include "game/windowstate/confirmstate/confirmstate.hpp"

#include <optional>

#include "game/util/input/input.hpp"
#include "game/windowstate/window_script.hpp"

namespace {

using game::windowstate::confirmstate::Confirm;
using Strings = std::vector<std::string>;

class ConfirmState : public windows_test::WindowTest {
 protected:
  // The owner: a forward release opens the question and updates it on the
  // same tick, as the title screen does.
  void SetUp() override {
    WindowTest::SetUp();
    host.update = [this]() -> engine::Result<void> {
      if (!window) {
        if (open_on_release && game::util::input::IsForwardJustReleased()) {
          window = game::windowstate::confirmstate::New("newgame");
          // The new window is updated at once, so the release that opened it is spent on its first
          // tick and cannot count as an answer. This is the one tick that the first test reads
          // from Elapsed().
          window->Update();
        }
        return {};
      }
      window->Update();
      return {};
    };
  }
  // Opens the question with a click at a point.
  void OpenWithClickAt(double x, double y) {
    // Needs an empty window, since otherwise the click would go to the question already open. The
    // flag is up only for this click, so later releases cannot open another question.
    open_on_release = true;
    ClickAt(x, y);
    open_on_release = false;
    ASSERT_TRUE(window.has_value());
    // Drops whatever sounded during opening, so that tests see only the sounds of the answer.
    sounds.clear();
  }

  std::optional<Confirm> window;
  bool open_on_release = false;
};

TEST_F(ConfirmState, OpeningReleaseIsIgnoredThenMouseAnswers) {
  // The click that opens it lands on "yes" and answers nothing.
  OpenWithClickAt(300, 270);
  EXPECT_EQ(window->Value, "");
  EXPECT_EQ(window->tick.Elapsed(), 1);
  EXPECT_TRUE(sounds.empty());

  Click();
  EXPECT_EQ(window->Value, "yes");
  EXPECT_EQ(sounds, Strings{"submit"});
}

TEST_F(ConfirmState, MouseReleasesByPlace) {
  // The box edges belong to the boxes: a release at (760, 330) is still inside the window and
  // leaves the question open, while y = 331 is outside and answers "no".
  struct Case {
    const char* name;
    double x, y;
    const char* value;
    Strings sounds;
  } cases[] = {
      {"yes button", 225, 245, "yes", {"submit"}},       // corner: edges count
      {"no button", 735, 295, "no", {"cancel"}},         // far corner
      {"inside, off the buttons", 480, 200, "", {}},     // question stays open
      {"window edge", 760, 330, "", {}},                 // still inside
      {"outside the window", 100, 100, "no", {"cancel"}},
      {"just below the window", 480, 331, "no", {"cancel"}},
  };
  for (const auto& c : cases) {
    window.reset();
    // This point lies below the window, where a release normally answers "no". The question
    // staying open shows again that the opening release is ignored.
    OpenWithClickAt(480, 400);
    Move(c.x, c.y);
    Click();
    EXPECT_EQ(window->Value, c.value) << c.name;
    EXPECT_EQ(sounds, c.sounds) << c.name;
  }
}

TEST_F(ConfirmState, GamepadCursorStartsOnYesAndStaysInRange) {
  struct Case {
    const char* name;
    std::vector<int> moves;
    const char* value;
    Strings sounds;
  } cases[] = {
      {"at once", {}, "yes", {"submit"}},
      {"right", {kPadRight}, "no", {"cancel"}},
      {"right twice", {kPadRight, kPadRight}, "no", {"cancel"}},
      {"left from yes", {kPadLeft}, "yes", {"submit"}},
      {"right, left", {kPadRight, kPadLeft}, "yes", {"submit"}},
  };
  // The cursor stops at both ends and does not wrap: two presses to the right still answer "no",
  // and a press to the left from "yes" stays there. Moving alone must leave Value empty until the
  // forward button is released.
  for (const auto& c : cases) {
    window.reset();
    OpenWithClickAt(480, 400);
    for (int b : c.moves) Pad(b);
    EXPECT_EQ(window->Value, "") << c.name;
    Pad(kPadForward);
    EXPECT_EQ(window->Value, c.value) << c.name;
    EXPECT_EQ(sounds, c.sounds) << c.name;
    EXPECT_TRUE(game::util::input::UsingGamepad());
    // The pad has to be gone and the mouse in use again, because the next case opens its question
    // with a click.
    raw.gamepads.clear();
    Move(0, 0);  // back to the mouse for the next case
  }
}

TEST_F(ConfirmState, BackAnswersNoSilently) {
  OpenWithClickAt(480, 400);
  Key(engine::Key::Escape);
  EXPECT_EQ(window->Value, "no");
  EXPECT_TRUE(sounds.empty());
}

TEST_F(ConfirmState, ForwardOnTheSameTickAsBackDecides) {
  OpenWithClickAt(480, 400);
  Move(300, 270);
  // Both buttons go down in one step and up in the next, so both releases arrive on the same tick.
  // Back alone would give a silent "no"; the "yes" with its sound shows that the click over the
  // button wins.
  raw.keys[int(engine::Key::Escape)] = true;
  raw.mouse[int(engine::MouseButton::Left)] = true;
  Step();
  raw.keys[int(engine::Key::Escape)] = false;
  raw.mouse[int(engine::MouseButton::Left)] = false;
  Step();
  EXPECT_EQ(window->Value, "yes");
  EXPECT_EQ(sounds, Strings{"submit"});
}

TEST_F(ConfirmState, HoveredItemFollowsPointerOrPad) {
  Confirm c = game::windowstate::confirmstate::New("exit");
  Move(300, 270);
  EXPECT_EQ(c.HoveredItem(), "yes");
  Move(660, 270);
  EXPECT_EQ(c.HoveredItem(), "no");
  Move(480, 270);
  EXPECT_EQ(c.HoveredItem(), "");
  // With the pad in use the cursor decides wherever the pointer is.
  host.update = [] {
    (void)game::util::input::IsRightJustPressed();
    return engine::Result<void>{};
  };
  Pad(kPadRight);
  EXPECT_TRUE(game::util::input::UsingGamepad());
  EXPECT_EQ(c.HoveredItem(), "yes");
  c.cursorX = 1;
  EXPECT_EQ(c.HoveredItem(), "no");
}

}  // namespace
