// Device events between ticks, fed through the run loop's own entry, and
// what each tick then sees of the keys and buttons.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/input_devices.hpp"
#include "engine/run.hpp"

namespace engine {
namespace {

// One tick of the left button and of Z as the game reads them.
struct Seen {
  int duration = 0;
  bool released = false;
  bool operator==(const Seen&) const = default;
};

void Feed(const std::string& events) {
  for (char c : events) {
    SDL_Event e{};
    switch (c) {
      case 'D':
      case 'U':
        e.type = c == 'D' ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        break;
      case 'd':
      case 'u':
        e.type = c == 'd' ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = SDL_SCANCODE_Z;
        break;
      case 'r':  // the key's auto-repeat while held
        e.type = SDL_KEYDOWN;
        e.key.repeat = 1;
        e.key.keysym.scancode = SDL_SCANCODE_Z;
        break;
      default:
        FAIL() << "unknown event " << c;
    }
    detail::HandleInputEvent(e);
  }
}

class InputEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitHeadless());
    ClearScriptedInput();
    // Whatever an earlier test left held is let go first.
    Feed("Uu");
    for (int i = 0; i < 3; ++i) detail::BeginInputTick();
  }
};

TEST_F(InputEvents, EveryClickReachesATickOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<std::string> between;  // the events before each tick, in order
    std::vector<Seen> mouse;           // what that tick sees of the left button
  };
  const Case cases[] = {
      {"held three ticks", {"D", "", "", "U", ""}, {{1, false}, {2, false}, {3, false}, {0, true}, {0, false}}},
      {"a click shorter than a tick", {"DU", "", ""}, {{1, false}, {0, true}, {0, false}}},
      {"released and pressed again between two ticks",
       {"D", "", "UD", "", "", "U"},
       {{1, false}, {2, false}, {0, true}, {1, false}, {2, false}, {0, true}}},
      {"two clicks inside one tick", {"DUDU", "", "", "", ""}, {{1, false}, {0, true}, {1, false}, {0, true}, {0, false}}},
      {"a second click while the first is still showing",
       {"DU", "DU", "", "", ""},
       {{1, false}, {0, true}, {1, false}, {0, true}, {0, false}}},
      {"a press noted twice is one press", {"DD", "", "U", ""}, {{1, false}, {2, false}, {0, true}, {0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Seen> seen;
    for (std::size_t t = 0; t < c.mouse.size(); ++t) {
      Feed(t < c.between.size() ? c.between[t] : "");
      detail::BeginInputTick();
      seen.push_back({MouseButtonPressDuration(MouseButton::Left), IsMouseButtonJustReleased(MouseButton::Left)});
    }
    for (std::size_t t = 0; t < seen.size(); ++t) {
      EXPECT_EQ(seen[t].duration, c.mouse[t].duration) << "tick " << t + 1;
      EXPECT_EQ(seen[t].released, c.mouse[t].released) << "tick " << t + 1;
    }
    Feed("U");
    for (int i = 0; i < 3; ++i) detail::BeginInputTick();
  }
}

TEST_F(InputEvents, KeysKeepEveryPressAndIgnoreTheirRepeats) {
  // Held with repeats, let go and pressed again between two ticks, then a
  // tap inside one tick.
  const std::vector<std::string> between = {"d", "r", "rud", "r", "u", "du", ""};
  const std::vector<Seen> want = {{1, false}, {2, false}, {0, true}, {1, false}, {0, true}, {1, false}, {0, true}};
  for (std::size_t t = 0; t < want.size(); ++t) {
    Feed(between[t]);
    detail::BeginInputTick();
    EXPECT_EQ(KeyPressDuration(Key::Z), want[t].duration) << "tick " << t + 1;
    EXPECT_EQ(IsKeyJustReleased(Key::Z), want[t].released) << "tick " << t + 1;
  }
}

TEST_F(InputEvents, AScriptedStretchDropsTheEventsMeanwhile) {
  Feed("DUDU");
  SetScriptedInput(RawInput{});
  detail::BeginInputTick();
  ClearScriptedInput();
  detail::BeginInputTick();
  EXPECT_EQ(MouseButtonPressDuration(MouseButton::Left), 0);
  EXPECT_FALSE(IsMouseButtonJustReleased(MouseButton::Left));

  // Held by the script, then a real press and release: the press changes
  // nothing for a held button, so the tick after shows the release.
  RawInput held;
  held.mouse[static_cast<int>(MouseButton::Left)] = true;
  SetScriptedInput(held);
  detail::BeginInputTick();
  ClearScriptedInput();
  Feed("DU");
  detail::BeginInputTick();
  EXPECT_EQ(MouseButtonPressDuration(MouseButton::Left), 0);
  EXPECT_TRUE(IsMouseButtonJustReleased(MouseButton::Left));
}

}  // namespace
}  // namespace engine
