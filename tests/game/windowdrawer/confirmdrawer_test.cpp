#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "game/constant/pixel/pixel.hpp"
#include "game/settings/settings.hpp"
#include "game/windowstate/window_script.hpp"

namespace {

using Strings = std::vector<std::string>;
namespace confirmstate = game::windowstate::confirmstate;
namespace confirmdrawer = game::windowdrawer::confirmdrawer;
namespace settings = game::settings;

using namespace windows_test;

class ConfirmDrawing : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    settings::Current().Lang = "en";
    host.update = [this]() -> engine::Result<void> {
      if (state) {
        state->Update();
        if (drawer) drawer->Update(*state);
      }
      return {};
    };
    host.draw = [this](engine::Image& screen) {
      screen.Fill(kBehind);
      if (drawer) drawer->Draw(screen);
    };
  }
  void Open(const std::string& id) {
    state = confirmstate::New(id);
    auto made = confirmdrawer::NewConfirm(id);
    ASSERT_TRUE(made) << made.error().Message();
    drawer = std::move(*made);
  }

  std::optional<confirmstate::Confirm> state;
  std::optional<confirmdrawer::Confirm> drawer;
};

TEST_F(ConfirmDrawing, HoverSoundOnlyWhenTheOptionChanges) {
  Move(100, 100);
  Open("exit");
  Move(300, 270);  // yes
  Move(301, 271);  // still yes
  Move(660, 270);  // no
  Move(480, 270);  // between the buttons
  Move(660, 270);  // no again
  EXPECT_EQ(sounds, (Strings{"hover", "hover", "hover"}));
}

TEST_F(ConfirmDrawing, WindowAndButtonsAtTheirBoxes) {
  for (const char* res : {"1280x720", "1920x1080"}) {
    SCOPED_TRACE(res);
    settings::Current().Resolution = res;
    Move(100, 100);
    Open("newgame");
    Step(true);
    const auto p = engine::LastScreen().ReadPixels();
    const auto dimmed = Dimmed();
    const auto near = [](engine::Color a, engine::Color b) { return Near(a, b); };
    EXPECT_TRUE(near(p.At(5, 5), dimmed));
    EXPECT_TRUE(near(p.At(int(D(200) - 2), int(D(230))), dimmed));
    EXPECT_TRUE(near(p.At(int(D(760) + 2), int(D(230))), dimmed));
    EXPECT_TRUE(near(p.At(int(D(480)), int(D(330) + 2)), dimmed));
    EXPECT_FALSE(near(p.At(int(D(200) + 3), int(D(230))), dimmed));
    // The button backgrounds differ from the window picture around them.
    const auto window = Mean(p, 205, 135, 220, 150);
    EXPECT_NE(Mean(p, 227, 247, 260, 293), window);
    EXPECT_NE(Mean(p, 587, 247, 620, 293), window);
  }
}

TEST_F(ConfirmDrawing, ButtonBackgroundsStartOnIndependentFrames) {
  // Each button starts on a random one of five frames; over a few windows
  // the two must sometimes disagree.
  bool differ = false;
  for (int i = 0; i < 20 && !differ; ++i) {
    Open("exit");
    Step(true);
    const auto p = engine::LastScreen().ReadPixels();
    differ = Mean(p, 227, 247, 260, 293) != Mean(p, 587, 247, 620, 293);
  }
  EXPECT_TRUE(differ);
}

TEST_F(ConfirmDrawing, LoadsForEveryQuestion) {
  // Every question loads the same pictures, so a drawer for any ID loads.
  for (const char* id : {"exit-title", "exit", "newgame", "overwrite-save", "overwrite-load", "save-demo",
                         "loadautosave"}) {
    EXPECT_TRUE(confirmdrawer::NewConfirm(id)) << id;
  }
}

}  // namespace
