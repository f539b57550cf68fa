// The finger ending ("Touch the glass"): the stand-in shows the glass, the
// glass is where the game takes the touch, and the finger leaves it in view.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/graphics.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/scenemanager.hpp"
#include "game/standin/standin_pictures.hpp"
#include "game/state/basic/basic.hpp"
#include "../scene/story_scene_fixture.hpp"

namespace {

using standin::Bounds;

// The glass on the shore: the one patch of the shore picture's middle
// whose colour is not the shore's, in night units (the picture's pixels).
Bounds Glass(engine::Color* colour) {
  const auto shore = standin::Pictures("images/cakes/story-shore/bg/default");
  EXPECT_EQ(shore.size(), 1u);
  if (shore.empty()) return {};
  const auto& p = shore[0];
  const engine::Color sea = p.At(300, 20);
  Bounds b{p.width, p.height, 0, 0};
  for (int y = 20; y < 160; ++y)
    for (int x = 20; x < 300; ++x)
      if (p.At(x, y) != sea) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  *colour = p.At((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  return b;
}

class StandinFinger : public scenetest::StorySceneFixture {
 protected:
  StandinFinger() : StorySceneFixture("basic") {}
  void Step(const engine::RawInput& in, bool draw = false) { ASSERT_TRUE(StorySceneFixture::Step(in, draw)); }
  // Ending g from its card to the finger, pointing at (x, y) once there.
  game::scene::Basic* ToFinger(double x, double y) {
    sm.GoTo("basic", "ending_g", "");
    auto* scene = dynamic_cast<game::scene::Basic*>(sm.Current());
    EXPECT_NE(scene, nullptr);
    if (scene == nullptr) return nullptr;
    Step(storytest::Idle());
    bool pressed = false;
    for (int i = 0; i < 600 && !std::holds_alternative<game::script::Finger>(scene->State().Scripter.Current()); ++i) {
      pressed = !pressed;
      Step(storytest::MouseAt(10, 10, pressed));
    }
    EXPECT_TRUE(std::holds_alternative<game::script::Finger>(scene->State().Scripter.Current()));
    // Presses count after a while.
    for (int i = 0; i < 40; ++i) Step(storytest::MouseAt(x, y));
    return scene;
  }
};

TEST_F(StandinFinger, TheGlassShownIsWhereTheTouchCounts) {
  engine::Color glass{};
  const Bounds g = Glass(&glass);
  ASSERT_FALSE(g.Empty()) << "no glass on the shore";
  // Small enough to aim at, large enough to find.
  EXPECT_LE((g.right - g.left) * (g.bottom - g.top), 40 * 40);
  EXPECT_GE((g.right - g.left) * (g.bottom - g.top), 16 * 16);
  const double cx = (g.left + g.right) / 2.0 * 6, cy = (g.top + g.bottom) / 2.0 * 6;  // six pixels a unit

  // Pointing at the glass's middle: the finger does not hide the glass.
  auto* scene = ToFinger(cx, cy);
  ASSERT_NE(scene, nullptr);
  Step(storytest::MouseAt(cx, cy), true);
  const auto shot = engine::LastScreen().ReadPixels();
  const auto shots = std::filesystem::path(ORIHA_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(engine::SavePNG(shot, (shots / "standin_finger.png").string()));
  int seen = 0, inside = 0;
  for (int y = g.top * 6; y < g.bottom * 6; ++y)
    for (int x = g.left * 6; x < g.right * 6; ++x) {
      ++inside;
      const auto c = shot.At(x, y);
      seen += c.r == glass.r && c.g == glass.g && c.b == glass.b;
    }
  EXPECT_GT(seen * 2, inside) << "the glass is hidden while pointing at it";
  // Its every corner, a few pixels in, is a touch.
  for (auto [x, y] : {std::pair{g.left * 6 + 6, g.top * 6 + 6}, {g.right * 6 - 7, g.bottom * 6 - 7}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    auto* s = ToFinger(x, y);
    ASSERT_NE(s, nullptr);
    Step(storytest::MouseAt(x, y, true));
    Step(storytest::MouseAt(x, y, false));
    EXPECT_EQ(s->State().Finger.PushTick.GetState(), "outro");
  }
  // Beside it is a miss.
  for (auto [x, y] : {std::pair{g.left * 6 - 12, g.top * 6 + 30}, {g.right * 6 + 12, g.bottom * 6 - 30}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    auto* s = ToFinger(x, y);
    ASSERT_NE(s, nullptr);
    Step(storytest::MouseAt(x, y, true));
    Step(storytest::MouseAt(x, y, false));
    EXPECT_EQ(s->State().Finger.PushTick.GetState(), "push");
  }
}

}  // namespace
