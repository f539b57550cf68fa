/*
 * Runs the day scene inside a real scene manager, one scripted input per engine tick, and checks
 * what the scene does around the day's state: restarting at death, leaving for another scene,
 * publishing the cursor, drawing, saving and loading. A test hands Enter a short script, moves
 * through it with Step, Steps and ClickAway, then compares the scene's state, the manager's live
 * SaveData and slots read back from disk. Loading a slot puts a new Day in the manager, so the
 * test has to give that one the script loader again before the next tick.
 */
#include "game/scene/day.hpp"

#include <gtest/gtest.h>

#include "game/savedata/playable/playable.hpp"
#include "game/scene/cursor.hpp"
#include "game/scene/scenemanager.hpp"
#include "../drawer/day/day_drawer_fixture.hpp"
#include "../state/day/day_fixture.hpp"
#include "scene_driver.hpp"

namespace {

using game::scene::SceneManager;

using scenetest::Plain;

// Builds the real scene for "day" alone. Other names become a Plain, so the goto to "night" can
// finish without running a night.
std::unique_ptr<game::scene::Scene> DayOrPlain(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "day") return game::scene::MakeScene(name, id, variant);
  return std::make_unique<Plain>();
}

using scenetest::Driver;

class DaySceneTest : public daytest::DayTest {
 protected:
  // The driver steps whatever manager it points to, so it is connected here, before a test takes
  // its first tick.
  void SetUp() override {
    DayTest::SetUp();
    driver.sm = &sm;
    ASSERT_TRUE(sm.InitSaveData());
  }
  // The day loader is set through a free function and outlives the fixture, so it is cleared here
  // or later tests would still read this test's script.
  void TearDown() override {
    game::savedata::playable::SetDayLoaderForTest(nullptr);
    daytest::DayTest::TearDown();
  }
  // Enters day 1 with the script in memory, which the loads check its saves
  // against too.
  game::scene::Day* Enter(const std::string& text) {
    game::savedata::playable::SetDayLoaderForTest(Loader(text));
    sm.SaveData.Progress = {"day", "1", ""};
    sm.SaveData.PlayerCharacter = "zad";
    sm.SaveData.Survivors = record.Survivors;
    sm.SaveData.Inventory = record.Inventory;
    // Zad alone is known at the start, so a script that runs "know,taki" must end with exactly zad
    // and taki.
    sm.SaveData.KnownCharacters = std::vector<std::string>{"zad"};
    sm.GoTo("day", "1", "");
    auto* scene = dynamic_cast<game::scene::Day*>(sm.Current());
    // EXPECT is used because gtest's ASSERT macros can't be used in a function that returns a
    // value. A failed cast is reported and null goes back to the caller.
    EXPECT_NE(scene, nullptr);
    // The scene has a loader of its own, which can be set only once GoTo has made the scene, and
    // before the first tick.
    if (scene != nullptr) scene->Loader = Loader(text);
    return scene;
  }
  engine::Result<void> Step(const engine::RawInput& in) {
    engine::SetScriptedInput(in);
    // Steps without drawing; the one test that looks at pixels calls Draw itself.
    return engine::StepGame(driver, false);
  }
  void Steps(int n, const engine::RawInput& in) {
    // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test
    // carries on.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Step(in));
  }
  void ClickAway() {
    // A click takes two ticks, since a tick sees a single button state: down on the first, up on
    // the second.
    ASSERT_TRUE(Step(daytest::MouseAt(40, 40, true)));
    ASSERT_TRUE(Step(daytest::MouseAt(40, 40, false)));
  }

  SceneManager sm{DayOrPlain};
  Driver driver;
};

TEST_F(DaySceneTest, DeathRestartsTheDayAtTheCue) {
  // Taki is removed after the cue, so a restart there has to bring taki back as well as move the
  // script.
  auto* scene = Enter("skit,1\nm,one\ncue\nm,two\nsurvivor,remove,taki\nm,three\ndead\n");
  ASSERT_TRUE(Step(daytest::Idle()));
  ASSERT_NE(scene->Drawer(), nullptr);
  EXPECT_TRUE(scene->State().IsIntro);
  ClickAway();
  Steps(10, daytest::MouseAt(40, 40));
  for (int i = 0; i < 2; ++i) {
    ClickAway();
    // The wait lets the line type out, so that the next click moves on instead of only completing
    // the text.
    Steps(60, daytest::MouseAt(40, 40));
  }
  ASSERT_EQ(daytest::CurrentLine(scene->State()), "three");
  EXPECT_FALSE(scene->State().GetSurvivor("taki").first.IsPresent);
  // The click that runs the dead command restarts on the same tick.
  ASSERT_TRUE(Step(daytest::MouseAt(40, 40, true)));
  ASSERT_TRUE(Step(daytest::MouseAt(40, 40, false)));
  // The restart drops the drawer, and the next tick makes a new one, as the check after that tick
  // shows.
  EXPECT_EQ(scene->Drawer(), nullptr);
  EXPECT_FALSE(scene->State().IsDead);
  EXPECT_EQ(daytest::CurrentLine(scene->State()), "two");
  EXPECT_TRUE(scene->State().GetSurvivor("taki").first.IsPresent);
  EXPECT_FALSE(scene->State().IsIntro);
  EXPECT_EQ(sm.SaveData.Backlog.back(), "main-6");
  ASSERT_TRUE(Step(daytest::MouseAt(40, 40)));
  EXPECT_NE(scene->Drawer(), nullptr);
  // The restart happens inside the same Day object; the manager doesn't change scenes for it.
  EXPECT_EQ(sm.Current(), scene);
}

TEST_F(DaySceneTest, GotoSavesAndChangesAfterTheFade) {
  auto* scene = Enter("skit,1\nknow,taki\nm,one\ngoto,night,2\n");
  ASSERT_TRUE(Step(daytest::Idle()));
  ClickAway();
  Steps(10, daytest::MouseAt(40, 40));
  // A slot saved on the way leaves the day's own part in the live record.
  ASSERT_TRUE(sm.SaveToSlot("2"));
  // Without this the later check that Letter.IsSaved is false would prove nothing, as it might
  // never have been true.
  ASSERT_TRUE(sm.SaveData.Letter.IsSaved);
  ClickAway();
  // The goto command only records the destination. The day stays current while it fades, so the
  // loop allows up to 40 ticks for the change.
  ASSERT_TRUE(scene->State().destination);
  for (int i = 0; i < 40 && sm.Current() == scene; ++i) ASSERT_TRUE(Step(daytest::MouseAt(40, 40)));
  // From here on scene serves only as an address to compare; its state isn't read again after the
  // change.
  ASSERT_NE(sm.Current(), scene);
  // The next scene starts with nothing of the day to replay.
  EXPECT_FALSE(sm.SaveData.Letter.IsSaved);
  EXPECT_TRUE(sm.SaveData.Gives.empty());
  EXPECT_EQ(sm.SaveData.Progress.SceneName, "night");
  EXPECT_EQ(sm.SaveData.Progress.SceneID, "2");
  EXPECT_TRUE(sm.SaveData.Backlog.empty());
  EXPECT_EQ(sm.SaveData.KnownCharacters, (std::vector<std::string>{"zad", "taki"}));
  // Loading "auto" into a separate record checks what the scene change wrote to disk, apart from
  // the live SaveData.
  game::savedata::Data saved;
  auto r = saved.Load("auto");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(saved.Progress.SceneName, "night");
  EXPECT_FALSE(saved.Letter.IsSaved);
}

TEST_F(DaySceneTest, PadCursorIsPublished) {
  auto* scene = Enter("skit,1\nm,first\nselect\nzad,who\nlabel,1,taki\ntaki,hi\n");
  ASSERT_TRUE(Step(daytest::Idle()));
  ClickAway();
  Steps(10, daytest::MouseAt(40, 40));
  // Outside a branch the pad's cursor is hidden, and so is the published one.
  game::scene::showUniqueCursorPosition = true;
  Steps(1, daytest::Pad(0, 0));
  Steps(2, daytest::Pad(1, 0));
  EXPECT_FALSE(scene->State().isGamepadCursorVisible);
  EXPECT_FALSE(game::scene::showUniqueCursorPosition);
  EXPECT_EQ(game::scene::cursorX, 0);  // the hidden cursor points at the origin
  EXPECT_EQ(game::scene::cursorY, 0);

  // In a branch it is shown where the state has it.
  ClickAway();
  Steps(10, daytest::MouseAt(40, 40));
  ASSERT_EQ(scene->State().Scripter.BranchState, 1);
  Steps(1, daytest::Pad(0, 0));
  Steps(2, daytest::Pad(1, 0));
  EXPECT_TRUE(scene->State().isGamepadCursorVisible);
  EXPECT_TRUE(game::scene::showUniqueCursorPosition);
  // Compared with the state rather than fixed numbers, so the test holds wherever the branch
  // places the cursor.
  EXPECT_EQ(game::scene::cursorX, scene->State().gamepadCursorX);
  EXPECT_EQ(game::scene::cursorY, scene->State().gamepadCursorY);

  // With the mouse the day leaves the published cursor alone.
  game::scene::cursorX = 12345;
  game::scene::cursorY = 678;
  Steps(2, daytest::MouseAt(300, 300));
  EXPECT_FALSE(scene->State().isGamepadCursorVisible);
  // Stays true although the state's own cursor is now hidden, because with the mouse not even the
  // visibility is published.
  EXPECT_TRUE(game::scene::showUniqueCursorPosition);
  EXPECT_EQ(game::scene::cursorX, 12345);
  EXPECT_EQ(game::scene::cursorY, 678);
}

// Each frame shows the hover the player saw when acting: the press that
// completes the pick prompt over the milk draws no pop-up yet, though the
// day now finds the milk under the cursor; the next frame draws it.
TEST_F(DaySceneTest, TheFrameShowsTheHoverSeenBeforeTheUpdate) {
  auto* scene = Enter("skit,2\npick\nzad,A rather long prompt that takes a while to type out so the press lands\n"
                      "label,2,taki,milk\ntaki,Thanks\nlabel,2,other,other\nm,No\n");
  ASSERT_TRUE(Step(daytest::Idle()));
  ClickAway();
  Steps(6, daytest::MouseAt(40, 40));
  ASSERT_FALSE(scene->State().IsIntro);
  const auto [ix, iy] = daytest::ItemCentre("milk");
  const int w = game::settings::Width(game::settings::Current().Resolution);
  const int h = game::settings::Height(game::settings::Current().Resolution);
  // Scale from the 960-wide layout to the screen: a width of 1920 gives 2, which puts the pop-up's
  // top at 68 * 2 = 136.
  const int s = w / 960;
  const int left = int(game::drawer::day::Day::getPopupLeftX(game::resource::GetItem("milk")));
  // Draws the scene as the last tick left it, without stepping, and into a new image each time so
  // no earlier pop-up can be left in it.
  auto popup = [&] {
    auto screen = engine::Image::New(w, h);
    scene->Draw(screen);
    return daydrawtest::PictureAt(screen.ReadPixels(), "images/ui/popup.png", left, 68 * s, s, 0.6);
  };
  ASSERT_TRUE(Step(daytest::MouseAt(ix, iy)));
  // The prompt must still be typing here, or the next press would not be the one that completes
  // it.
  ASSERT_FALSE(scene->State().ShouldMessageFullyShown);
  ASSERT_TRUE(Step(daytest::MouseAt(ix, iy, true)));
  ASSERT_TRUE(scene->State().ShouldMessageFullyShown);
  ASSERT_EQ(scene->State().GetHoveredItem(), "milk");
  EXPECT_FALSE(popup());
  ASSERT_TRUE(Step(daytest::MouseAt(ix, iy, false)));
  EXPECT_TRUE(popup());
}

// The header's save and load go through the system menu to the scene
// manager, which writes and reads the slot.
TEST_F(DaySceneTest, SystemMenuSavesAndLoadsTheDay) {
  // Three lines, so the test can save on "two", go on to "three" and see the load come back.
  const std::string script = "skit,1\nknow,taki\nm,one\nm,two\nm,three\n";
  auto* scene = Enter(script);
  ASSERT_TRUE(Step(daytest::Idle()));
  ClickAway();
  Steps(10, daytest::MouseAt(40, 40));
  ClickAway();
  Steps(30, daytest::MouseAt(40, 40));
  ASSERT_EQ(daytest::CurrentLine(scene->State()), "two");
  auto click = [&](double x, double y) {
    ASSERT_TRUE(Step(daytest::MouseAt(x, y, true)));
    ASSERT_TRUE(Step(daytest::MouseAt(x, y, false)));
    Steps(2, daytest::MouseAt(x, y));
  };
  // Slot 1's row of the menu, in screen pixels.
  const double slotX = 480 * 2, slotY = 106 * 2;
  const auto save = daytest::Centre(game::layout::day::HeaderNavs().at("save"));
  click(save.first, save.second);
  ASSERT_EQ(scene->State().MenuWindow.Mode, "save");
  click(slotX, slotY);
  game::savedata::Data saved;
  auto r = saved.Load("1");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(saved.Progress, (game::savedata::Progress{"day", "1", ""}));
  EXPECT_EQ(saved.Backlog, scene->State().Scripter.Backlog);
  EXPECT_EQ(saved.Snapshot.KnownCharacters, (std::vector<std::string>{"zad", "taki"}));
  EXPECT_EQ(sm.Current(), scene);

  // Back in the day, one line on, then load the slot again.
  click(634 * 2, 484 * 2);  // the menu's close icon
  ASSERT_EQ(scene->State().MenuWindow.Mode, "");
  ClickAway();
  Steps(30, daytest::MouseAt(40, 40));
  ASSERT_EQ(daytest::CurrentLine(scene->State()), "three");
  const auto load = daytest::Centre(game::layout::day::HeaderNavs().at("load"));
  click(load.first, load.second);
  ASSERT_EQ(scene->State().MenuWindow.Mode, "load");
  // Stepped by hand instead of with click, so the confirmation is checked right after the release.
  ASSERT_TRUE(Step(daytest::MouseAt(slotX, slotY, true)));
  ASSERT_TRUE(Step(daytest::MouseAt(slotX, slotY, false)));
  // A day in progress asks first.
  ASSERT_TRUE(scene->State().MenuWindow.Confirm);
  Steps(2, daytest::MouseAt(300 * 2, 270 * 2));
  ASSERT_TRUE(Step(daytest::MouseAt(300 * 2, 270 * 2, true)));
  ASSERT_TRUE(Step(daytest::MouseAt(300 * 2, 270 * 2, false)));
  auto* loaded = dynamic_cast<game::scene::Day*>(sm.Current());
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, scene);
  // The load made a new Day, which needs the in-memory script before its first tick.
  loaded->Loader = Loader(script);
  Steps(30, daytest::MouseAt(40, 40));
  EXPECT_EQ(daytest::CurrentLine(loaded->State()), "two");
  EXPECT_FALSE(loaded->State().IsIntro);
}

TEST_F(DaySceneTest, SlotFileRoundTripRebuildsTheDay) {
  const std::string script =
      "skit,1\nknow,taki\npick\nzad,Give something\nlabel,1,taki,milk\neffect\nitem,remove,milk\nflag,f\n"
      "taki,Thanks\npick\nzad,Another\nlabel,1,zizo,cake\neffect\nitem,remove,cake\nzizo,Cake!\nm,Done\n"
      "label,1,other,other\nm,Nothing\n";
  auto* scene = Enter(script);
  ASSERT_TRUE(Step(daytest::Idle()));
  ClickAway();
  Steps(60, daytest::MouseAt(40, 40));
  // Two gives by the mouse, each confirmed with "yes".
  const auto yes = daytest::Centre(game::layout::day::ConfirmOptions().at("yes"));
  for (const auto& [item, face] : std::vector<std::pair<std::string, std::string>>{{"milk", "taki"}, {"cake", "zizo"}}) {
    const auto from = daytest::ItemCentre(item);
    const auto to = daytest::FaceCentre(face);
    // A give is a drag: hover the item, press, move to the face with the button held, release. The
    // press on "yes" then confirms it, and the ticks after it let the button go.
    ASSERT_TRUE(Step(daytest::MouseAt(from.first, from.second)));
    ASSERT_TRUE(Step(daytest::MouseAt(from.first, from.second, true)));
    ASSERT_TRUE(Step(daytest::MouseAt(to.first, to.second, true)));
    ASSERT_TRUE(Step(daytest::MouseAt(to.first, to.second, false)));
    ASSERT_TRUE(Step(daytest::MouseAt(yes.first, yes.second, true)));
    Steps(60, daytest::MouseAt(yes.first, yes.second));
    // Taki's "Thanks" has to be clicked away to reach the second pick. The cake's reply is clicked
    // away after the loop.
    if (item == "milk") {
      ClickAway();
      Steps(60, daytest::MouseAt(40, 40));
    }
  }
  ClickAway();
  Steps(60, daytest::MouseAt(40, 40));
  ASSERT_EQ(daytest::CurrentLine(scene->State()), "Done");
  // A copy, not a reference, because the load replaces the scene that owns this state.
  const auto live = scene->State();
  ASSERT_TRUE(sm.SaveToSlot("3"));
  ASSERT_TRUE(sm.LoadFromSlot("3"));
  auto* loaded = dynamic_cast<game::scene::Day*>(sm.Current());
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, scene);
  loaded->Loader = Loader(script);
  Steps(60, daytest::MouseAt(40, 40));
  const auto& again = loaded->State();
  EXPECT_EQ(again.Survivors, live.Survivors);
  // Fixed numbers as well, since comparing with the live state alone would pass if both were wrong
  // in the same way.
  EXPECT_EQ(again.GetSurvivor("taki").first.Appeal, 30);
  EXPECT_EQ(again.GetSurvivor("zizo").first.Appeal, 55);
  EXPECT_EQ(again.Inventory, live.Inventory);
  EXPECT_EQ(again.KnownCharacters, live.KnownCharacters);
  EXPECT_EQ(again.flagMap, live.flagMap);
  EXPECT_EQ(again.EffectInQueue, live.EffectInQueue);
  EXPECT_EQ(again.Scripter.Backlog, live.Scripter.Backlog);
  EXPECT_EQ(again.Scripter.CurrentID(), live.Scripter.CurrentID());
  EXPECT_EQ(again.ShownMsg, live.ShownMsg);
  EXPECT_FALSE(again.IsIntro);
}

}  // namespace
