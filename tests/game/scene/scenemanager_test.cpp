#include "game/scene/scenemanager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/fault.hpp"
#include "engine/os.hpp"
#include "game/platform/fake_client.hpp"
#include "game/resource/music.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/cursor.hpp"
#include "game/scene/scene_fixture.hpp"
#include "game/savedata/savedata.hpp"
#include "game/util/fileio.hpp"
#include "game/util/uitext.hpp"

namespace scenetest {
namespace {

using game::savedata::Data;
using game::windowstate::confirmstate::Confirm;
using game::windowstate::menustate::Menu;

Confirm Answered(const std::string& id, const std::string& answer) {
  Confirm c = game::windowstate::confirmstate::New(id);
  c.Value = answer;
  return c;
}

bool HasSlot(const Menu& menu, int slot) { return menu.Slots && menu.Slots->count(slot) == 1; }

TEST_F(SceneTest, FirstTickFillsTheRecordAndUpdatesTheScene) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("plain", "", "");
  EXPECT_TRUE(sm.SaveData.Inventory.empty());
  ASSERT_TRUE(sm.Update());
  EXPECT_FALSE(sm.SaveData.Inventory.empty());
  EXPECT_EQ(sm.SaveData.Progress.SceneName, "basic");
  EXPECT_EQ(CurrentAs(sm)->updates, 1);
}

TEST_F(SceneTest, SceneResultsPassThroughTheTick) {
  struct Case {
    engine::Error err;
    std::string want;
    bool termination;
  };
  const std::vector<Case> cases = {
      {engine::Errorf("boom"), "failed to update current scene: boom", false},
      {engine::Termination(), "termination", true},
  };
  for (const auto& c : cases) {
    SceneManager sm(MakeTestScene);
    sm.GoTo("plain", "", "");
    CurrentAs(sm)->step = [&](SceneManager&, TestScene&) -> engine::Result<void> { return engine::Fail(c.err); };
    auto r = sm.Update();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), c.want);
    EXPECT_EQ(engine::IsTermination(r.error()), c.termination);
  }
}

TEST_F(SceneTest, GoToPassesTheValuesAndClearsTheCursorFlags) {
  SceneManager sm(MakeTestScene);
  game::scene::showUniqueCursorPosition = true;
  game::scene::isAllCursorHidden = true;
  sm.GoTo("plain", "7", "7g");
  ASSERT_NE(CurrentAs(sm), nullptr);
  EXPECT_EQ(CurrentAs(sm)->made.id, "7");
  EXPECT_EQ(CurrentAs(sm)->made.variant, "7g");
  EXPECT_FALSE(game::scene::showUniqueCursorPosition);
  EXPECT_FALSE(game::scene::isAllCursorHidden);
}

// A slot loaded from the day's menu over a karaoke passage leaves its song
// held; the next scene must not inherit a silent track that no window lets go.
TEST_F(SceneTest, AChangeOfSceneLetsGoOfAHeldTrack) {
  auto& player = game::resource::CurrentMusicPlayer;
  ASSERT_TRUE(player.SetMusic("title", "title"));
  player.Hold(true);
  ASSERT_TRUE(player.IsHeld());
  SceneManager sm(MakeTestScene);
  sm.GoTo("plain", "", "");
  EXPECT_FALSE(player.IsHeld());
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_TRUE(player.Close());
}

TEST_F(SceneTest, UnknownSceneNameIsAFaultAndKeepsTheCurrentScene) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("plain", "", "");
  auto* before = sm.Current();
  try {
    sm.GoTo("Title", "x", "");
    FAIL() << "no fault";
  } catch (const engine::FaultError& e) {
    EXPECT_STREQ(e.what(), "no such scene: Title x");
  }
  EXPECT_EQ(sm.Current(), before);
}

// The scene goes on using its own state after GoTo; it must still be alive
// then, and be released once the tick is over (ASan checks the use).
TEST_F(SceneTest, SceneReplacedInItsUpdateLivesUntilTheTickEnds) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("plain", "", "");
  CurrentAs(sm)->step = [](SceneManager& game, TestScene& self) -> engine::Result<void> {
    game.GoTo("savable", "2", "");
    self.made.id = "after";  // touches the old scene after the change
    Events().push_back("still alive " + self.made.id);
    return {};
  };
  ASSERT_TRUE(sm.Update());
  const std::vector<std::string> want = {"update plain", "still alive after", "destroy plain"};
  EXPECT_EQ(Events(), want);
  ASSERT_NE(CurrentAs<SavableScene>(sm), nullptr);
  EXPECT_EQ(CurrentAs<SavableScene>(sm)->updates, 0);
}

TEST_F(SceneTest, SaveAtASceneChangeWritesTheDestinationAsAutosave) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("savable", "", "");
  ASSERT_TRUE(sm.Update());
  sm.SaveData.EffectInQueue = {"moko", 5};
  sm.SaveData.Snapshot.KnownCharacters = std::vector<std::string>{"zad"};
  ASSERT_TRUE(sm.Save(*sm.Current(), "night", "3", "3b"));
  EXPECT_EQ(CurrentAs<SavableScene>(sm)->saves, 2);  // its part, then again by the autosave
  EXPECT_EQ(sm.SaveData.EffectInQueue.Target, "");
  EXPECT_EQ(sm.SaveData.EffectInQueue.Appeal, 0);

  Data saved;
  ASSERT_TRUE(saved.Load("auto", nullptr));  // read as written
  EXPECT_EQ(saved.Progress.SceneName, "night");
  EXPECT_EQ(saved.Progress.SceneID, "3");
  EXPECT_EQ(saved.Progress.Variant, "3b");
  EXPECT_TRUE(saved.Snapshot.KnownCharacters.IsNull());
  EXPECT_EQ(std::vector<std::string>(saved.Backlog), std::vector<std::string>{"main-2"});
}

TEST_F(SceneTest, SaveOfAPlainSceneClearsTheBacklogAndWritesNoAutosave) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("plain", "", "");
  ASSERT_TRUE(sm.Update());
  sm.SaveData.Backlog = std::vector<std::string>{"main-0"};
  ASSERT_TRUE(sm.Save(*sm.Current(), "title", "", ""));
  EXPECT_FALSE(sm.SaveData.Backlog.IsNull());  // written as [], not null
  EXPECT_TRUE(sm.SaveData.Backlog.empty());
  EXPECT_EQ(sm.SaveData.Progress.SceneName, "title");
  Data saved;
  EXPECT_FALSE(saved.Load("auto"));
}

// The refusal names the scene of the live record, not the object's kind.
TEST_F(SceneTest, UnsavableSceneMessageNamesTheLiveProgress) {
  struct Case {
    std::string name;
    std::function<engine::Result<void>(SceneManager&)> save;
  };
  const std::vector<Case> cases = {
      {"autosave", [](SceneManager& sm) { return sm.Autosave(); }},
      {"slot", [](SceneManager& sm) { return sm.SaveToSlot("2"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneManager sm(MakeTestScene);
    sm.GoTo("plain", "", "");
    ASSERT_TRUE(sm.Update());
    sm.SaveData.Progress = {"exhibitionend", "", ""};
    testing::internal::CaptureStdout();
    auto r = c.save(sm);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r);
    EXPECT_NE(out.find(" scene exhibitionend is not compatible with save\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(fs::path(game::savedata::Dir()) / "auto.json"));
    EXPECT_FALSE(fs::exists(fs::path(game::savedata::Dir()) / "2.json"));
  }
}

// The owned objects reach the global record at every scripted change, also
// from a scene that writes no automatic save.
TEST_F(SceneTest, SaveMergesTheOwnedObjectsIntoTheGlobalRecord) {
  // Each scene owns a variant of its own (only the object table's count).
  for (const auto& [scene, variant] : {std::pair{"savable", "p"}, std::pair{"plain", "g"}}) {
    SCOPED_TRACE(scene);
    SceneManager sm(MakeTestScene);
    sm.GoTo(scene, "", "");
    ASSERT_TRUE(sm.Update());
    sm.SaveData.ObjectMap[game::savedata::ObjectMapKey{"horagai", variant}] = 1;
    ASSERT_TRUE(sm.Save(*sm.Current(), "title", "", ""));
    const auto& owned = game::savedata::global::ObjectMap();
    EXPECT_EQ(owned.count(std::string("horagai_") + variant), 1u);
  }
}

// Another copy holding the progress record, stopped while it changes it
// (its change runs this copy's scene change), past this copy's wait on a
// clock that the wait's retries move.
struct RecordHeld {
  static inline std::chrono::steady_clock::time_point now{};
  static std::chrono::steady_clock::time_point Now() { return now; }
  static void Retry() { now += std::chrono::milliseconds(100); }
};

// The scene reached is saved all the same and the run goes on; the owned
// objects reach the record at a later change once it is free, even from a
// record that no longer holds them (a slot loaded meanwhile).
TEST_F(SceneTest, AProgressRecordAnotherCopyHoldsDoesNotStopTheAutomaticSave) {
  namespace global = game::savedata::global;
  SceneManager sm(MakeTestScene);
  sm.GoTo("savable", "", "");
  ASSERT_TRUE(sm.Update());
  ASSERT_TRUE(global::Load());
  const std::string record = (fs::path(game::savedata::Dir()) / "global.json").string();
  // The scripted change to the day given, in the current scene's update.
  auto changeTo = [&](const std::string& day) {
    CurrentAs(sm)->step = [day](SceneManager& game, TestScene& scene) -> engine::Result<void> {
      if (auto r = game.Save(scene, "savable", day, ""); !r) return r;
      game.GoTo("savable", day, "");
      return {};
    };
    return sm.Update();
  };
  auto recorded = [&] {
    auto on_disk = global::Decode(ReadFile(record));
    EXPECT_TRUE(on_disk);
    return on_disk && on_disk->ObjectMap.count("horagai_p") == 1;
  };
  sm.SaveData.ObjectMap[game::savedata::ObjectMapKey{"horagai", "p"}] = 1;

  engine::Result<void> changed;
  std::string log;
  auto old_clock = engine::detail::SetLockClockForTest(RecordHeld::Now);
  auto old_retry = engine::detail::SetLockRetryForTest(RecordHeld::Retry);
  auto held = engine::ChangeFileLocked(record, game::util::kMaxFileBytes,
                                       [&](const std::optional<std::string>& current) -> engine::Result<std::string> {
                                         testing::internal::CaptureStdout();
                                         changed = changeTo("2");
                                         log = testing::internal::GetCapturedStdout();
                                         return current.value_or("");
                                       });
  engine::detail::SetLockClockForTest(old_clock);
  engine::detail::SetLockRetryForTest(old_retry);
  ASSERT_TRUE(held) << held.error().Message();
  ASSERT_TRUE(changed) << changed.error().Message();
  EXPECT_NE(log.find(" failed to merge object map: failed to write global data: lock "), std::string::npos) << log;
  EXPECT_EQ(CurrentAs(sm)->made.id, "2");
  Data saved;
  ASSERT_TRUE(saved.Load("auto", nullptr));  // at a test scene
  EXPECT_EQ(saved.Progress.SceneID, "2");
  EXPECT_FALSE(recorded());

  sm.SaveData.ObjectMap.clear();
  ASSERT_TRUE(changeTo("3"));
  EXPECT_TRUE(recorded());
}

TEST_F(SceneTest, SlotSaveUsesTheFullestPartTheSceneOffers) {
  struct Case {
    std::string scene;
    bool written;
    std::vector<std::string> backlog;
  };
  const std::vector<Case> cases = {
      {"quick", true, {"quick"}},
      {"savable", true, {"main-1"}},
      {"plain", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    SceneManager sm(MakeTestScene);
    sm.GoTo(c.scene, "", "");
    ASSERT_TRUE(sm.Update());
    sm.SaveData.Snapshot.KnownCharacters = std::vector<std::string>{"zad"};
    const std::string slot = std::to_string(&c - cases.data() + 1);
    ASSERT_TRUE(sm.SaveToSlot(slot));
    Data saved;
    ASSERT_EQ(bool(saved.Load(slot, nullptr)), c.written);  // at a test scene
    if (!c.written) continue;
    EXPECT_EQ(std::vector<std::string>(saved.Backlog), c.backlog);
    // Only the quick save keeps the snapshot.
    EXPECT_EQ(!saved.Snapshot.KnownCharacters.IsNull(), c.scene == "quick");
  }
}

TEST_F(SceneTest, SlotRoundTripRestoresTheRecordAndEntersItsScene) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("quick", "", "");
  ASSERT_TRUE(sm.Update());
  sm.SaveData.Progress = {kResumable, "4", "vuze"};
  ASSERT_TRUE(sm.SaveToSlot("12"));
  sm.SaveData.Progress = {"plain", "", ""};
  sm.SaveData.Inventory.clear();

  ASSERT_TRUE(sm.LoadFromSlot("12"));
  EXPECT_FALSE(sm.SaveData.Inventory.empty());
  EXPECT_EQ(sm.SaveData.Progress.SceneID, "4");
  ASSERT_NE(CurrentAs<SavableScene>(sm), nullptr);
  EXPECT_EQ(CurrentAs(sm)->made.id, "4");
  EXPECT_EQ(CurrentAs(sm)->made.variant, "vuze");
}

// A load that fails leaves the record and the scene as they were: the next
// tick plays on with them, never with the start data in their place.
TEST_F(SceneTest, AFailedSlotLoadKeepsTheRecordAndTheScene) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("plain", "", "");
  ASSERT_TRUE(sm.Update());
  sm.SaveData.Chapter = "kept";
  const Data before = sm.SaveData;
  auto* scene = sm.Current();
  auto r = sm.LoadFromSlot("9");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to load data from slot 9: ", 0), 0u) << r.error().Message();
  EXPECT_EQ(sm.SaveData, before);
  EXPECT_EQ(sm.Current(), scene);
  ASSERT_TRUE(sm.Update());
  EXPECT_EQ(sm.SaveData, before);
}

TEST_F(SceneTest, MenuRequestsRunAfterTheSceneAndRefreshTheSlotList) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("quick", "", "");
  ASSERT_TRUE(sm.Update());
  sm.SaveData.Progress = {kResumable, "5", ""};

  // A slot the game cannot resume, listed as such once the task is done.
  Data nowhere;
  nowhere.Progress = {"no_such_scene", "", ""};
  ASSERT_TRUE(nowhere.Save("6"));

  Menu menu;
  menu.SaveSlot = 3;
  CurrentAs(sm)->step = [&](SceneManager& game, TestScene&) -> engine::Result<void> {
    game.HandleSaveFromMenu(menu);
    EXPECT_EQ(menu.SaveSlot, 0);  // taken at once
    EXPECT_EQ(HasSlot(menu, 4), false);  // the work waits until the scene's update is over
    return {};
  };
  ASSERT_TRUE(sm.Update());
  EXPECT_TRUE(HasSlot(menu, 3));
  ASSERT_TRUE(HasSlot(menu, 6));
  EXPECT_FALSE(menu.Slots->at(6).CanLoad());

  // Load and save together: the load first, then the save (into the loaded scene).
  menu.LoadSlot = 3;
  menu.SaveSlot = 4;
  ASSERT_TRUE(sm.Update());
  EXPECT_EQ(menu.LoadSlot, 0);
  EXPECT_EQ(menu.SaveSlot, 0);
  ASSERT_NE(CurrentAs<SavableScene>(sm), nullptr);
  EXPECT_EQ(CurrentAs(sm)->made.id, "5");
  EXPECT_TRUE(HasSlot(menu, 4));
}

// A slot that cannot be loaded when its load runs (changed since the list
// was read) is named in the log; the run goes on in the scene that asked,
// whose list is read anew.
TEST_F(SceneTest, AFailedMenuLoadIsNamedAndThePlayerStaysWhereTheyWere) {
  SceneManager sm(MakeTestScene);
  sm.GoTo("plain", "", "");
  Menu menu;
  menu.LoadSlot = 7;
  CurrentAs(sm)->step = [&](SceneManager& game, TestScene&) -> engine::Result<void> {
    game.HandleSaveFromMenu(menu);
    return {};
  };
  testing::internal::CaptureStdout();
  auto r = sm.Update();
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_NE(log.find("failed to load data from slot 7: "), std::string::npos) << log;
  EXPECT_EQ(CurrentAs(sm)->made.name, "plain");
  ASSERT_TRUE(menu.Slots);
  EXPECT_EQ(menu.Slots->count(7), 0u);
  EXPECT_TRUE(sm.Update());
}

TEST_F(SceneTest, AutosaveQuestionAnswers) {
  // An automatic save to come back to.
  SceneManager sm(MakeTestScene);
  sm.GoTo("savable", "", "");
  ASSERT_TRUE(sm.Update());
  ASSERT_TRUE(sm.Save(*sm.Current(), kResumable, "6", ""));

  struct Case {
    std::optional<Confirm> confirm;
    std::string wantScene;  // the scene current afterwards
  };
  const std::vector<Case> cases = {
      {std::nullopt, "plain"},
      {Answered("exit", "yes"), "plain"},
      {Answered("loadautosave", ""), "plain"},
      {Answered("loadautosave", "no"), "plain"},
      {Answered("loadautosave", "yes"), kResumable},
  };
  for (const auto& c : cases) {
    sm.GoTo("plain", "", "");
    ASSERT_TRUE(sm.HandleAutosaveFromConfirm(c.confirm ? &*c.confirm : nullptr));
    EXPECT_EQ(CurrentAs(sm)->made.name, c.wantScene);
  }
  EXPECT_EQ(CurrentAs(sm)->made.id, "6");
}

// A "yes" with no automatic save to load (the last run ended before its
// first scene change), one that cannot be read or one the game cannot resume
// does not end this run too: it is logged, the record stays and the asking
// scene goes on.
TEST_F(SceneTest, AutosaveQuestionYesWithoutAUsableAutosaveGoesOn) {
  for (const std::string content : {"", "{\"Progress\":", "{\"Progress\":{\"SceneName\":\"day\",\"SceneID\":\"99\"}}"}) {
    SCOPED_TRACE(content.empty() ? "no file" : content);
    const auto file = std::filesystem::path(game::savedata::Dir()) / "auto.json";
    std::filesystem::remove(file);
    if (!content.empty()) {
      std::filesystem::create_directories(game::savedata::Dir());
      std::ofstream(file, std::ios::binary) << content;
    }
    SceneManager sm(MakeTestScene);
    ASSERT_TRUE(sm.InitSaveData());
    const Data before = sm.SaveData;
    sm.GoTo("plain", "", "");
    Confirm yes = Answered("loadautosave", "yes");
    testing::internal::CaptureStdout();
    auto r = sm.HandleAutosaveFromConfirm(&yes);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r) << r.error().Message();
    ASSERT_NE(CurrentAs(sm), nullptr);
    EXPECT_EQ(CurrentAs(sm)->made.name, "plain");
    EXPECT_EQ(sm.SaveData.Progress, before.Progress);
    EXPECT_EQ(sm.SaveData.Inventory, before.Inventory);
    EXPECT_NE(log.find("failed to load autosave: failed to load data from slot auto: "), std::string::npos) << log;
  }
}

// A record the game has no scene or data for (a hand edit, a record of
// another version) is refused by the load with a named error, before any
// scene of it is made: entered, it would end the run in that scene.
TEST_F(SceneTest, ARecordTheGameCannotResumeIsRefusedByTheLoad) {
  struct Case {
    game::savedata::Progress progress;
    std::string chapter;
    std::string why;
  };
  const std::vector<Case> cases = {
      {{"no_such_scene", "", ""}, "1", "it resumes at the scene \"no_such_scene\", where no game is saved"},
      {{"day", "99", ""}, "1", "it resumes at day \"99\", and the story's days are 1 to 7"},
      {{"night", "abc", ""}, "1", "it resumes at night \"abc\", and the story's days are 1 to 7"},
      {{"basic", "no_such_story", ""}, "1", "it resumes at the story script \"no_such_story\", of which language \"en\" has no file"},
      {{"day", "3", ""}, "no_such_chapter", "its chapter \"no_such_chapter\" is none of the story's"},
  };
  game::settings::Current().Lang = "en";
  ASSERT_TRUE(game::util::LoadUIText("en"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Data record;
    record.Inventory = std::vector<game::savedata::Item>{{"ipod", true}};
    record.Progress = c.progress;
    record.Chapter = c.chapter;
    ASSERT_TRUE(record.Save("4"));
    SceneManager sm(MakeTestScene);
    sm.GoTo("plain", "", "");
    auto* before = sm.Current();
    auto r = sm.LoadFromSlot("4");
    ASSERT_FALSE(r);
    const std::string path = (fs::path(game::savedata::Dir()) / "4.json").string();
    EXPECT_EQ(r.error().Message(), "failed to load data from slot 4: " + path + " holds a game that cannot be resumed (" +
                                       c.why +
                                       ") and was left as it is; put back a copy of it if you have one, or mend it; a "
                                       "save into slot 4 replaces it");
    EXPECT_EQ(sm.Current(), before);
  }
}

TEST_F(SceneTest, NewGameClearsTheLastClearedRoute) {
  SceneManager sm(MakeTestScene);
  ASSERT_TRUE(game::savedata::global::SetLastClearedRoute("g"));
  ASSERT_TRUE(sm.InitSaveData());
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "");
  EXPECT_EQ(sm.SaveData.Progress.SceneID, "prologue");
}

// "ENDLESS" is earned by a new game after a cleared route, and only then.
TEST_F(SceneTest, NewGameAfterAClearedRouteSetsTheAchievement) {
  using testing_support::FakeStore;
  for (const std::string route : {"g", ""}) {
    SCOPED_TRACE(route);
    FakeStore::Start();
    ASSERT_TRUE(game::savedata::global::SetLastClearedRoute(route));
    SceneManager sm(MakeTestScene);
    ASSERT_TRUE(sm.InitSaveData());
    EXPECT_EQ(FakeStore::achievements, route.empty() ? std::vector<std::string>{} : std::vector<std::string>{"ENDLESS"});
  }
  game::platform::Reset();
}

}  // namespace
}  // namespace scenetest
