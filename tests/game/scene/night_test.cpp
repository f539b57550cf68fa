/*
 * Runs night scenes through a scene manager, one undrawn tick at a time, on scripted input and on
 * night scripts held in memory. A test first calls Enter, which stores the script text and has the
 * manager build the scene; the script is loaded only in the first tick after that. Steps and
 * clicks then drive the scene, and results are read from its state, from the manager's save data
 * and from slot files on disk. Any scene other than a night is a plain stub, so play stops
 * mattering once the night is left.
 */
#include "game/scene/night.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/layout/day/day.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/cursor.hpp"
#include "game/scene/scenemanager.hpp"
#include "../state/night/night_fixture.hpp"
#include "play_points.hpp"
#include "scene_driver.hpp"

namespace {

using game::scene::SceneManager;
using storytest::MouseAt;
namespace sn = game::state::night;

using scenetest::Plain;
// The night script of every test, by the scene's script name.
std::string& ScriptText() {
  // Shared between Enter, which writes it, and the factory below, which reads it each time the
  // manager asks for a night. A night built by loading a slot therefore plays the same text as the
  // one it replaces.
  static std::string text;
  return text;
}

std::unique_ptr<game::scene::Scene> ScriptedNightOrPlain(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "night") {
    auto n = std::make_unique<game::scene::Night>(id, variant);
    // The text is filed under the variant when there is one, otherwise under the id: id "4" with
    // variant "vuze" gives "vuze". The loader has to be in place before the first tick, which is
    // when the night loads.
    n->SetLoader(nighttest::MemoryLoader(variant.empty() ? id : variant, ScriptText()));
    return n;
  }
  return std::make_unique<Plain>();
}

using scenetest::Driver;

class NightSceneTest : public nighttest::NightTest {
 protected:
  void SetUp() override {
    NightTest::SetUp();
    // The driver only points at the manager, so this must be set before the first tick.
    driver.sm = &sm;
    ASSERT_TRUE(sm.InitSaveData());
  }
  // The text is stored before GoTo because GoTo builds the scene at once. A failed ASSERT in here
  // ends only this helper, not the test that called it.
  void Enter(const std::string& id, const std::string& script, const std::string& variant = "") {
    ScriptText() = script;
    sm.SaveData.Progress = game::savedata::Progress{"night", id, variant};
    sm.GoTo("night", id, variant);
    scene = dynamic_cast<game::scene::Night*>(sm.Current());
    ASSERT_NE(scene, nullptr);
  }
  void Step(const engine::RawInput& in = storytest::Idle()) {
    engine::SetScriptedInput(in);
    auto r = engine::StepGame(driver, false);
    ASSERT_TRUE(r) << r.error().Message();
  }
  // A click takes two ticks: pressed in one, released at the same point in the next.
  void ClickAt(double x, double y) {
    Step(MouseAt(x, y, true));
    Step(MouseAt(x, y, false));
  }
  // Compares objects, not scene names, so it also turns false when a loaded slot puts another
  // night in place of this one.
  bool StillNight() { return dynamic_cast<game::scene::Night*>(sm.Current()) == scene; }
  // Day units to screen pixels at 1920x1080.
  static double px(double day) { return day * 2; }
  void ClickAtCentre(const game::layout::day::Box& box) {
    auto [x, y] = playpoints::Centre(box);
    Step(MouseAt(x, y));
    ClickAt(x, y);
  }
  // A slot file as the game writes it, read back.
  static game::savedata::Data ReadSlot(const std::string& slot) {
    game::savedata::Data d;
    auto r = d.Load(slot, nullptr);  // read as written
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(r) << r.error().Message();
    return d;
  }
  // Loads the night with the first idle tick, lets one more pass, then clicks the screen centre to
  // dismiss the intro. The wait is capped at 60 ticks, so an intro that stays up fails the test
  // instead of hanging it.
  void StartNight() {
    Step();
    Step();
    ClickAt(960, 540);
    for (int i = 0; i < 60 && scene->State().IsIntro; ++i) Step();
    ASSERT_FALSE(scene->State().IsIntro);
  }

  SceneManager sm{ScriptedNightOrPlain};
  Driver driver;
  // Not owned: the manager holds the scene, so don't read through this pointer once StillNight is
  // false.
  game::scene::Night* scene = nullptr;
};

// "today" in a goto takes the night's own id, so night 6 leads to midnight 6, while a literal 7 is
// kept as it is.
TEST_F(NightSceneTest, TodayBecomesTheNightsDay) {
  struct Case {
    std::string goTo;
    std::string wantName, wantID;
  };
  const std::vector<Case> cases = {
      {"goto,midnight,today", "midnight", "6"},
      {"goto,day,7", "day", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.goTo);
    Enter("6", "test_ignore,0,0\nskit,1\ncake,desk-up\nobject,add,jewelrybox,b\ns,normal,Bye.\n" + c.goTo + "\n");
    StartNight();
    for (int i = 0; i < 300 && StillNight(); ++i) Step();
    ASSERT_FALSE(StillNight());
    EXPECT_EQ(sm.SaveData.Progress.SceneName, c.wantName);
    EXPECT_EQ(sm.SaveData.Progress.SceneID, c.wantID);
    // The object is stamped with the night's day, 6, even when the script goes on to day 7. The
    // extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((sm.SaveData.ObjectMap[{"jewelrybox", "b"}]), 6);
  }
}

TEST_F(NightSceneTest, TheVariantNamesTheScript) {
  Enter("4", "test_ignore,0,0\nskit,1\ncake,shop-up\ns,normal,hi\n", "vuze");
  Step();
  EXPECT_EQ(scene->State().ScriptName, "vuze");
  // The day still comes from the id; the variant only picks the script.
  EXPECT_EQ(scene->State().ID, 4);
  EXPECT_EQ(scene->State().Scripter.Cake, "shop-up");
}

TEST_F(NightSceneTest, ABadDayNumberEndsTheRun) {
  Enter("six", "test_ignore,0,0\nskit,1\ns,normal,hi\n");
  // Entering with a bad id succeeds, and the error surfaces in the first tick. StepGame is called
  // directly because Step would assert that the tick succeeded.
  engine::SetScriptedInput(storytest::Idle());
  auto r = engine::StepGame(driver, false);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find(
                "failed to load night state: failed to convert night scene name to int: parsing \"six\": invalid syntax"),
            std::string::npos)
      << r.error().Message();
}

TEST_F(NightSceneTest, RetryAfterGameOverStartsTheNightAfresh) {
  Enter("2",
        "test_ignore,0,0\nskit,1\ncake,desk-up\nobject,add,cup,\nq,yes|no,yes\ns,normal,Well?\n"
        "label,1,yes\ns,normal,ok\n");
  StartNight();
  const auto* firstDrawer = scene->Drawer();
  ASSERT_NE(firstDrawer, nullptr);
  // Silence twice: scolded, then dead.
  for (int i = 0; i < 2000 && scene->State().Death.Status != sn::DeathStatusGameover; ++i) Step();
  ASSERT_EQ(scene->State().Death.Status, sn::DeathStatusGameover);
  EXPECT_EQ(scene->State().Death.Reason, "silent");
  EXPECT_FALSE(scene->State().Scolds.empty());
  for (int i = 0; i < 50; ++i) Step();
  ClickAt(960, 810);
  // Read after the click, whose release tick has already restarted the night within the same scene
  // object.
  const auto& s = scene->State();
  EXPECT_TRUE(s.IsIntro);
  EXPECT_TRUE(s.Scolds.empty());
  EXPECT_EQ(s.Death.Status, sn::DeathStatusAlive);
  EXPECT_FALSE(s.ShouldRestart);
  // The fresh state has run just one tick, the one that restarted it.
  EXPECT_EQ(s.Tick.Elapsed(), 1);
  // The drawer was made anew and has this tick's state.
  ASSERT_NE(scene->Drawer(), nullptr);
  EXPECT_TRUE(scene->Drawer()->State().IsIntro);
  // What the failed attempt added is gone: the record never had it.
  EXPECT_EQ((s.ObjectMap().count({"cup", ""})), 1u);  // added again by this attempt's first rows
  EXPECT_EQ((sm.SaveData.ObjectMap.count({"cup", ""})), 0u);
}

TEST_F(NightSceneTest, QuittingWritesTheObjectsAndGoesToTheTitle) {
  Enter("3", "test_ignore,0,0\nskit,1\ncake,shop-around\nobject,add,jewelrybox,a\ns,normal,A long line to wait on.\n");
  Step();
  Step();
  // Still on the intro: the script's first rows have already run by now, which is how the
  // jewelrybox gets recorded below.
  ClickAt(1350, 960);  // "quit"
  ASSERT_TRUE(scene->State().ExitConfirm.has_value());
  const auto yes = game::layout::day::ConfirmOptions().at("yes");
  // These boxes are used directly as screen pixels, without px().
  const double x = double(yes.Cx().ToInt()), y = double(yes.Cy().ToInt());
  Step(MouseAt(x, y));
  ClickAt(x, y);
  ASSERT_FALSE(StillNight());
  EXPECT_EQ(sm.SaveData.Progress, (game::savedata::Progress{"title", "", ""}));
  EXPECT_EQ((sm.SaveData.ObjectMap[{"jewelrybox", "a"}]), 3);
}

TEST_F(NightSceneTest, TheIntroMenuSavesIntoASlotAndAsksBeforeWritingOverIt) {
  namespace fs = std::filesystem;
  Enter("2", "test_ignore,0,0\nskit,1\ncake,desk-up\nobject,add,jewelrybox,a\ns,normal,A long line to wait on.\n");
  Step();
  Step();
  // px doubles day units, so this clicks at (570, 960).
  ClickAt(px(285), px(480));  // "save"
  ASSERT_EQ(scene->State().Menu.Mode, "save");
  const auto slot1 = game::layout::day::MenuSlots()[0];
  ClickAtCentre(slot1);
  ASSERT_TRUE(fs::exists(fs::path(game::savedata::Dir()) / "1.json"));
  {
    auto saved = ReadSlot("1");
    EXPECT_EQ(saved.Progress, (game::savedata::Progress{"night", "2", ""}));
    // The night's own objects go with it, this attempt's included.
    EXPECT_EQ((saved.ObjectMap[{"jewelrybox", "a"}]), 2);
  }
  ASSERT_TRUE(StillNight());
  EXPECT_EQ(scene->State().Menu.Mode, "save");

  // Over a used slot the menu asks first; nothing is written until "yes".
  sm.SaveData.Chapter = "chapter3";
  ClickAtCentre(slot1);
  ASSERT_TRUE(scene->State().Menu.Confirm.has_value());
  EXPECT_EQ(scene->State().Menu.Confirm->ID, "overwrite-save");
  // The chapter was changed only in memory, which tells the old file from a new one: "chapter3"
  // must be missing from the slot until "yes" is clicked.
  EXPECT_NE(ReadSlot("1").Chapter, "chapter3");
  ClickAtCentre(game::layout::day::ConfirmOptions().at("yes"));
  EXPECT_FALSE(scene->State().Menu.Confirm.has_value());
  EXPECT_EQ(ReadSlot("1").Chapter, "chapter3");
  EXPECT_TRUE(StillNight());
}

TEST_F(NightSceneTest, ThePauseMenuAsksBeforeLoadingOverTheNight) {
  {
    auto [data, made] = game::savedata::New("initial");
    ASSERT_TRUE(made);
    // Day and variant differ from the running night's, so the progress checks below show which of
    // the two is current.
    data.Progress = {"night", "5", "vuze"};
    data.Chapter = "2";
    ASSERT_TRUE(data.Save("3"));
  }
  Enter("2", "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,A long line to wait on.\ns,normal,more\n");
  StartNight();
  Step(storytest::KeyHeld(engine::Key::Escape));
  Step();
  ASSERT_TRUE(scene->State().IsPaused);
  ClickAt(px(415), px(480));  // "load"
  ASSERT_EQ(scene->State().Menu.Mode, "load");
  // Slots count from 1 and the boxes from 0, so index 2 is the slot "3" written above.
  ClickAtCentre(game::layout::day::MenuSlots()[2]);
  // The running night is not dropped on a single click.
  ASSERT_TRUE(StillNight());
  ASSERT_TRUE(scene->State().Menu.Confirm.has_value());
  EXPECT_EQ(scene->State().Menu.Confirm->ID, "overwrite-load");
  EXPECT_EQ(sm.SaveData.Progress, (game::savedata::Progress{"night", "2", ""}));
  ClickAtCentre(game::layout::day::ConfirmOptions().at("yes"));
  // The current scene is a night again, but a newly built one, so StillNight is false.
  ASSERT_FALSE(StillNight());
  EXPECT_EQ(sm.SaveData.Progress, (game::savedata::Progress{"night", "5", "vuze"}));
  EXPECT_EQ(sm.SaveData.Chapter, "2");
  auto* loaded = dynamic_cast<game::scene::Night*>(sm.Current());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ID, "5");
}

TEST_F(NightSceneTest, TheCursorIsPublishedEveryTick) {
  Enter("1", "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,A line.\ns,normal,more\n");
  Step(MouseAt(300, 200));
  // The position is published even while the flag is off, as the next two checks show.
  EXPECT_FALSE(game::scene::showUniqueCursorPosition);  // hidden on the intro
  EXPECT_EQ(game::scene::cursorX, 300);
  EXPECT_EQ(game::scene::cursorY, 200);
  StartNight();
  Step(MouseAt(310, 220));
  EXPECT_TRUE(game::scene::showUniqueCursorPosition);
  EXPECT_EQ(game::scene::cursorX, 310);
  EXPECT_EQ(game::scene::cursorY, 220);
}

}  // namespace
