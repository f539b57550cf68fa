// The squeeze ending ("Hold my hand"): the game draws nothing over its
// picture but a tint and a vignette closing in while the button is held,
// and clicks or keys that are let go do nothing, so the picture itself must
// say what to do.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/graphics.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/scenemanager.hpp"
#include "game/state/basic/basic.hpp"
#include "../scene/story_scene_fixture.hpp"

namespace {

class StandinHold : public scenetest::StorySceneFixture {
 protected:
  StandinHold() : StorySceneFixture("basic") {}
  void Step(const engine::RawInput& in, bool draw = false) { ASSERT_TRUE(StorySceneFixture::Step(in, draw)); }
  // The white ink and the dark backing of a hint in the middle of the
  // screen (a third of it each way), as drawn last.
  std::pair<int, int> HintInk(const std::string& shotName) {
    const auto shot = engine::LastScreen().ReadPixels();
    const auto shots = std::filesystem::path(ORIHA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(engine::SavePNG(shot, (shots / shotName).string()));
    int white = 0, dark = 0;
    for (int y = shot.height / 3; y < shot.height * 2 / 3; ++y)
      for (int x = shot.width / 3; x < shot.width * 2 / 3; ++x) {
        const auto c = shot.At(x, y);
        white += c.r > 200 && c.g > 200 && c.b > 200;
        dark += c.r < 60 && c.g < 60 && c.b < 60;
      }
    return {white, dark};
  }
};

TEST_F(StandinHold, TheHoldSaysToHoldTheButtonAndKeepsSayingItWhileHeld) {
  for (const bool mirror : {true, false}) {
    SCOPED_TRACE(mirror ? "atonement" : "suicide");
    if (mirror) sm.SaveData.ObjectMap[{"handmirror", "atonement"}] = 1;
    if (!mirror) sm.SaveData.ObjectMap.erase({"handmirror", "atonement"});
    sm.GoTo("basic", "ending_p", "");
    auto* scene = dynamic_cast<game::scene::Basic*>(sm.Current());
    ASSERT_NE(scene, nullptr);
    const auto& st = scene->State();
    Step(storytest::Idle());
    bool pressed = false;
    for (int i = 0; i < 900 && !std::holds_alternative<game::script::Squeeze>(st.Scripter.Current()); ++i) {
      pressed = !pressed;
      Step(storytest::MouseAt(10, 10, pressed));
    }
    ASSERT_TRUE(std::holds_alternative<game::script::Squeeze>(st.Scripter.Current()));
    // At rest: the picture the player waits on.
    for (int i = 0; i < 30; ++i) Step(storytest::MouseAt(10, 10));
    Step(storytest::MouseAt(10, 10), true);
    ASSERT_EQ(st.SqueezeFrames, 0);
    const auto [white, dark] = HintInk(std::string("standin_hold_") + (mirror ? "atonement" : "suicide") + ".png");
    EXPECT_GT(white, 2000) << "no hint at rest";
    EXPECT_GT(dark, 4 * white) << "no backing behind the hint";
    // Halfway through the hold the vignette has not reached the middle.
    for (int i = 0; i < 250; ++i) Step(storytest::MouseAt(10, 10, true));
    Step(storytest::MouseAt(10, 10, true), true);
    ASSERT_GT(st.SqueezeFrames, 200);
    EXPECT_GT(HintInk("standin_hold_held.png").first, 2000) << "the hint is gone while held";
  }
}

}  // namespace
