/*
 * Checks the end roll in two independent ways: by ticking one state and sampling its headline
 * flags at chosen times, and by calling the free functions that turn owned objects into a next
 * scene and a prompt key. The first needs the engine's input to be idle beforehand, since the
 * state must run without a release; the second needs no engine at all.
 */
#include "game/state/endroll/endroll.hpp"

#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/util/input/input.hpp"

namespace {

namespace st = game::state::endroll;
using game::savedata::ObjectMap;
using game::savedata::ObjectMapKey;

// A game that does nothing: one step of it leaves the engine's input idle.
class Idle : public engine::Game {
 public:
  engine::Result<void> Update() override { return {}; }
  void Draw(engine::Image&) override {}
  void Layout(int, int, int* w, int* h) override { *w = 1920, *h = 1080; }
};

TEST(EndrollState, HeadlinesThenTheRoll) {
  ASSERT_TRUE(engine::InitHeadless());
  Idle idle;
  engine::SetScriptedInput(engine::RawInput{});
  // Two ticks with no keys down let a key held by an earlier test settle, so that its release
  // isn't seen below.
  ASSERT_TRUE(engine::StepGame(idle, false));
  ASSERT_TRUE(engine::StepGame(idle, false));
  engine::ClearScriptedInput();
  game::util::input::Reset();
  struct Step {
    int t;
    bool intro_over, visible;
    int headline;
  };
  // Both sides of each change are sampled. Headline 1 starts at 58 and headline 7 at 298, 40 ticks
  // apiece on average; the last one stays for 80, through 377.
  const std::vector<Step> steps = {
      {1, false, true, 0},  {29, false, true, 0},  {30, true, true, 0},    {57, true, true, 0},
      {58, true, true, 1},  {297, true, true, 6},  {298, true, true, 7},   {377, true, true, 7},
      {378, true, false, 0}, {2000, true, false, 0},
  };
  st::Endroll s;
  int t = 0;
  // One state runs through all the rows, so their times must ascend.
  for (const auto& want : steps) {
    while (t < want.t) {
      s.Update();
      ++t;
    }
    SCOPED_TRACE(want.t);
    EXPECT_EQ(s.Tick.Elapsed(), want.t);
    EXPECT_EQ(s.IsIntroOver, want.intro_over);
    EXPECT_EQ(s.IsHeadlineVisible, want.visible);
    if (want.visible) {
      EXPECT_EQ(s.HeadlineNo, want.headline);
    }
    EXPECT_FALSE(s.Destination);  // no release, no debug skip
  }
}

TEST(EndrollState, DestinationAndPromptByOwnedObjects) {
  struct Case {
    ObjectMap owned;
    std::string scene, id, mouse, pad;
  };
  // The forward route needs a count above 0 of horagai "p": a stored 0 or the "g" variant still
  // restarts, even with the mirror. Adding the mirror to "p" changes the ID alone.
  const std::vector<Case> cases = {
      {{}, "preface", "", "mouse-click_to_restart", "gamepad-click_to_restart"},
      {{{ObjectMapKey{"horagai", "p"}, 0}}, "preface", "", "mouse-click_to_restart", "gamepad-click_to_restart"},
      {{{ObjectMapKey{"horagai", "g"}, 1}, {ObjectMapKey{"handmirror", "atonement"}, 1}}, "preface", "",
       "mouse-click_to_restart", "gamepad-click_to_restart"},
      {{{ObjectMapKey{"horagai", "p"}, 2}}, "basic", "postend_suicide", "mouse-click_to_forward",
       "gamepad-click_to_forward"},
      {{{ObjectMapKey{"horagai", "p"}, 1}, {ObjectMapKey{"handmirror", "atonement"}, 1}}, "basic",
       "postend_atonement", "mouse-click_to_forward", "gamepad-click_to_forward"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    const auto d = st::DestinationFor(c.owned);
    EXPECT_EQ(d.SceneName, c.scene);
    EXPECT_EQ(d.ID, c.id);
    EXPECT_EQ(d.Variant, "");
    // The flag picks the gamepad key over the mouse one.
    EXPECT_EQ(st::PromptKey(c.owned, false), c.mouse);
    EXPECT_EQ(st::PromptKey(c.owned, true), c.pad);
  }
}

}  // namespace
