/*
 * Runs the yes/no question window through the scripted window host and judges it by the sounds it
 * makes and the pixels it leaves on the screen. Open pairs a fresh state with a fresh drawer for
 * the same question ID, and each tick then updates the state before the drawer reads it. Pixel
 * tests ask for a drawn step and read the last screen back, comparing areas with the dimmed
 * background, with each other or with a window that has no texts. Texts come from the loaded
 * table, so tests that depend on the wording load English first.
 */
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "game/constant/pixel/pixel.hpp"
#include "game/settings/settings.hpp"
#include "game/util/uitext.hpp"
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
    // The state goes first so that the drawer works from this tick's state and not the previous
    // one. Both are checked because a test may move the pointer before it opens a window.
    host.update = [this]() -> engine::Result<void> {
      if (state) {
        state->Update();
        if (drawer) drawer->Update(*state);
      }
      return {};
    };
    host.draw = [this](engine::Image& screen) {
      // A known colour under the window on every frame lets the tests recognise what the window
      // has dimmed.
      screen.Fill(kBehind);
      if (drawer) drawer->Draw(screen);
    };
  }
  void Open(const std::string& id) {
    state = confirmstate::New(id);
    auto made = confirmdrawer::NewConfirm(id);
    // A failed assertion returns from this helper only. The test itself goes on, with the drawer
    // it had before.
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
  // This move makes no sound but forgets the last option, which is why coming back to "no" sounds
  // again. The five moves give three sounds: yes, no, and no once more.
  Move(480, 270);  // between the buttons
  Move(660, 270);  // no again
  EXPECT_EQ(sounds, (Strings{"hover", "hover", "hover"}));
}

TEST_F(ConfirmDrawing, WindowAndButtonsAtTheirBoxes) {
  for (const char* res : {"1280x720", "1920x1080"}) {
    SCOPED_TRACE(res);
    // Set before the window is opened and measured, so that both passes check the same layout at
    // their own scale.
    settings::Current().Resolution = res;
    Move(100, 100);
    Open("newgame");
    Step(true);
    const auto p = engine::LastScreen().ReadPixels();
    const auto dimmed = Dimmed();
    const auto near = [](engine::Color a, engine::Color b) { return Near(a, b); };
    EXPECT_TRUE(near(p.At(5, 5), dimmed));
    // Points two pixels outside the left, right and bottom edges must still show the dimmed
    // background, and a point three pixels inside the left edge must not. Together they hold those
    // edges to within a few pixels.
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
  // With five equally likely frames two buttons agree in one window out of five, so agreeing 20
  // times running is about a 1 in 10^14 chance. The loop stops at the first difference.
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

TEST_F(ConfirmDrawing, QuestionTextsOfEveryID) {
  ASSERT_TRUE(game::util::LoadUIText("en"));
  struct Case {
    const char* id;
    const char* head;
  } cases[] = {
      {"exit-title", "Are you sure you want to quit the game?"},
      {"exit", "Are you sure you want to return to the title screen?\nAny unsaved progress will be lost."},
      {"newgame", "Start a new game?"},
      {"overwrite-save",
       "There is already a save file in this slot.\nOverwrite this slot with your current progress?"},
      {"overwrite-load", "Are you sure you want to load this save file?\nAny unsaved progress will be lost."},
      {"save-demo", "You've finished playing through the demo story!\nDo you want to save all the progress you've made?"},
      {"loadautosave",
       "The game closed due to an unexpected error.\nDo you want to load from the previous auto-save point?"},
  };
  for (const auto& c : cases) {
    auto made = confirmdrawer::NewConfirm(c.id);
    ASSERT_TRUE(made) << c.id;
    EXPECT_EQ(made->ID(), c.id);
    EXPECT_EQ(made->Head(), c.head) << c.id;
    EXPECT_EQ(made->Options().at("yes"), "Yes") << c.id;
    EXPECT_EQ(made->Options().at("no"), "No") << c.id;
  }
  // A question without texts still opens, with empty texts.
  auto unknown = confirmdrawer::NewConfirm("no-such-question");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->Head(), "");
  // Reading with at() also requires the "yes" entry to exist: an unknown question has the option
  // with an empty text, not a missing option.
  EXPECT_EQ(unknown->Options().at("yes"), "");
}

TEST_F(ConfirmDrawing, HeadIsCentredAsABlockOnItsPoint) {
  ASSERT_TRUE(game::util::LoadUIText("en"));
  // The head's pixels are where a window with the question differs from one
  // without texts; above the buttons nothing else differs.
  const auto frame = [&](const std::string& id) {
    Open(id);
    Step(true);
    return engine::LastScreen().ReadPixels();
  };
  // Keeps the pointer off the buttons in every frame compared, so no hover effect is mistaken for
  // text.
  Move(100, 100);
  const auto blank = frame("no-such-question");
  for (const char* id : {"newgame", "overwrite-save"}) {
    SCOPED_TRACE(id);
    const auto p = frame(id);
    std::int64_t top = -1, bottom = -1, left = -1, right = -1;
    // The scan stays inside the window's border and stops above the buttons, whose random
    // background frames could differ from one window to the next.
    for (auto y = D(131); y < D(244); ++y) {
      for (auto x = D(201); x < D(759); ++x) {
        if (At(p, x, y) == At(blank, x, y)) continue;
        // Rows are visited from the top down, so the first differing pixel fixes the top and the
        // latest one the bottom. Columns restart on each row, so left and right need a running
        // minimum and maximum. The -1 marks that nothing has been found yet.
        if (top < 0) top = y;
        bottom = y;
        left = left < 0 ? x : std::min(left, x);
        right = std::max(right, x);
      }
    }
    // Without this check a head that drew nothing would leave every bound at -1 and be measured as
    // if it were text.
    ASSERT_GE(top, 0);
    // Two lines are taller than one but share the centre; allow for the
    // glyphs' own margins within their line.
    EXPECT_NEAR(double(top + bottom) / 2, double(D(190)), 12.0);
    EXPECT_NEAR(double(left + right) / 2, double(D(480)), 12.0);
  }
}

}  // namespace
