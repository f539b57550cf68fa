// A save the game writes, with one value changed, either plays or is refused
// at its load with a named error: loaded as a slot and as the automatic save
// the start-up question offers, then played with drawing.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/fault.hpp"
#include "engine/os.hpp"
#include "engine/input.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/runs.hpp"
#include "game/scene/game.hpp"
#include "game/util/fileio.hpp"
#include "game/scene/scene_fixture.hpp"
#include "scene_driver.hpp"

namespace scenetest {
namespace {

using game::savedata::Data;

// The game's scenes, with a stand-in where a load starts from.
std::unique_ptr<game::scene::Scene> GameOrPlain(const std::string& name, const std::string& id, const std::string& variant) {
  if (name == "plain") return std::make_unique<Plain>();
  return game::scene::MakeScene(name, id, variant);
}

class WholeRecord : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    game::settings::Current().Lang = "en";
    ASSERT_TRUE(game::util::LoadUIText("en"));
    ASSERT_TRUE(game::resource::Load("en"));
    ASSERT_TRUE(game::savedata::global::Load());
  }

  // A fresh game whose scene is the stand-in, past its first tick.
  std::unique_ptr<SceneManager> Fresh(game::scene::SceneFactory make = GameOrPlain) {
    auto sm = std::make_unique<SceneManager>(std::move(make));
    EXPECT_TRUE(sm->InitSaveData());
    sm->GoTo("plain", "", "");
    driver.sm = sm.get();
    EXPECT_TRUE(Tick(false));
    return sm;
  }

  // One tick; a fault comes back as an error too.
  engine::Result<void> Tick(bool draw, const engine::RawInput& in = {}) {
    engine::SetScriptedInput(in);
    engine::Result<void> r;
    if (auto fault = engine::Trap([&] { r = engine::StepGame(driver, draw); })) {
      return engine::Fail(engine::Errorf("panic: {}", fault->message));
    }
    return r;
  }

  // What the game writes in slot 1 at a point of the story: a start record
  // entered, played for a while with clicks on the lines, then saved.
  Data Written(const std::string& data, const game::savedata::Progress& at, int ticks) {
    auto sm = Fresh();
    auto [record, made] = game::savedata::New(data);
    EXPECT_TRUE(made);
    sm->SaveData = record;
    sm->SaveData.Progress = at;
    sm->GoTo(at.SceneName, at.SceneID, at.Variant);
    for (int i = 0; i < ticks; ++i) {
      engine::RawInput in;
      in.cursor_x = 960;
      in.cursor_y = 700;
      in.mouse[int(engine::MouseButton::Left)] = i % 20 == 0;
      auto r = Tick(false, in);
      EXPECT_TRUE(r) << r.error().Message();
    }
    auto saved = sm->SaveToSlot("1");
    EXPECT_TRUE(saved) << saved.error().Message();
    Data written;
    auto loaded = written.Load("1");
    EXPECT_TRUE(loaded) << loaded.error().Message();
    return written;
  }

  // Plays the current scene; the first failure, or "" when it went on.
  std::string Plays(SceneManager& sm, int ticks, bool draw = true) {
    for (int i = 0; i < ticks; ++i) {
      auto r = Tick(draw);
      if (!r) return r.error().Message();
      if (sm.Current() == nullptr) return "no scene";
    }
    return "";
  }

  Driver driver;
};

// Where a case's save is written: a day played part-way, or the phone.
enum class At { Day, Phone };

struct Case {
  std::string field;
  At at;
  std::function<void(Data&)> change;
  std::string refused;  // the reason the load gives; empty when it plays
};

game::savedata::Item& Held(Data& d, bool is) {
  for (auto& item : d.Inventory) {
    if (item.IsPresent == is) return item;
  }
  ADD_FAILURE() << "no such item";
  return d.Inventory.front();
}

game::savedata::Survivor& SurvivorOf(Data& d, const std::string& id) {
  for (auto& s : d.Survivors) {
    if (s.ID == id) return s;
  }
  ADD_FAILURE() << "no survivor " << id;
  return d.Survivors.front();
}

// One value changed in each, field by field.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"inventory", At::Day, [](Data& d) { Held(d, true).ID = "no_such_item"; },
       "its inventory item \"no_such_item\" is none of the game's"},
      {"inventory, an item not held", At::Day, [](Data& d) { Held(d, false).ID = "no_such_item"; }, ""},
      {"inventory, at the phone", At::Phone, [](Data& d) { Held(d, true).ID = "no_such_item"; },
       "its inventory item \"no_such_item\""},
      // Taken before for no game yet, and the start data put in its place.
      {"inventory, empty", At::Day, [](Data& d) { d.Inventory.SetEmpty(); },
       "its inventory is empty, and every game has its items"},
      {"inventory, none", At::Day, [](Data& d) { d.Inventory.SetNull(); }, "its inventory is empty"},
      {"inventory, none at the phone", At::Phone, [](Data& d) { d.Inventory.SetNull(); }, "its inventory is empty"},
      {"survivors", At::Day, [](Data& d) { d.Survivors[0].ID = "no_such_face"; },
       "its survivor \"no_such_face\" is none of the game's faces"},
      {"survivors, one gone", At::Day,
       [](Data& d) {
         auto& s = SurvivorOf(d, "moko");
         s.IsPresent = false;
         s.ID = "no_such_face";
       },
       ""},
      {"survivors' sprite", At::Day, [](Data& d) { SurvivorOf(d, "taki").Variant = "no_such_variant"; },
       "its survivor \"taki\" has no sprite \"taki-no_such_variant\" in the game"},
      {"survivors' sprite, a path", At::Day, [](Data& d) { SurvivorOf(d, "taki").Variant = "../moko"; },
       "its survivor \"taki\" has no sprite \"taki-../moko\""},
      {"survivors' sprite of the tree", At::Day, [](Data& d) { SurvivorOf(d, "moko").Variant = "coat"; }, ""},
      // Gone, but a day's script can bring her back, drawn by her variant.
      {"survivors' sprite, one gone", At::Day,
       [](Data& d) {
         auto& s = SurvivorOf(d, "yui");
         s.IsPresent = false;
         s.Variant = "no_such_variant";
       },
       "its survivor \"yui\" has no sprite \"yui-no_such_variant\" in the game"},
      {"saved at", At::Day, [](Data& d) { d.SavedAt = game::util::Time{}; }, "it holds no time it was saved at"},
      {"player character", At::Day, [](Data& d) { d.PlayerCharacter = "no_such_face"; },
       "its survivor \"zad\" has no sprite \"zad\" in the game"},
      {"known characters", At::Day, [](Data& d) { d.KnownCharacters.push_back("no_such_face"); }, ""},
      {"backlog", At::Day, [](Data& d) { d.Backlog = std::vector<std::string>{"zzz-999"}; },
       "its backlog key \"zzz-999\" is none of day script \"2\", whose keys are \"main-0\" to \"main-"},
      {"backlog, past the script", At::Day, [](Data& d) { d.Backlog.push_back("main-99999"); },
       "its backlog key \"main-99999\""},
      {"backlog, below it", At::Day, [](Data& d) { d.Backlog.push_back("main--1"); }, "its backlog key \"main--1\""},
      {"backlog, no index", At::Day, [](Data& d) { d.Backlog.back() = "main-x"; }, "its backlog key \"main-x\""},
      {"backlog, no section", At::Day, [](Data& d) { d.Backlog.back() = "12"; }, "its backlog key \"12\""},
      {"backlog, the night's section", At::Day,
       [](Data& d) { d.Backlog.back() = "misc-" + d.Backlog.back().substr(d.Backlog.back().find('-') + 1); },
       "its backlog key \"misc-"},
      // A path the day's script cannot take: it begins at a later command.
      {"backlog, not from the start", At::Day, [](Data& d) { d.Backlog = std::vector<std::string>{"main-31"}; },
       "its backlog key \"main-31\" cannot follow the start of day script \"2\""},
      {"backlog, at the phone", At::Phone, [](Data& d) { d.Backlog = std::vector<std::string>{"zzz-999"}; }, ""},
      {"pending effect", At::Day, [](Data& d) { d.EffectInQueue = {"no_such_face", 2147483647}; }, ""},
      {"gives", At::Day, [](Data& d) { d.Gives = std::vector<game::savedata::ItemEffect>{{"no_such_face", -5}}; }, ""},
      {"letter", At::Day, [](Data& d) { d.Letter = {true, "no_such_effect", "no_such_section", -3}; }, ""},
      {"snapshot", At::Day,
       [](Data& d) {
         d.Snapshot.Survivors = std::vector<game::savedata::Survivor>{{"no_such_face", true, false, 0, 0, ""}};
         d.Snapshot.KnownCharacters = std::vector<std::string>{"no_such_face"};
       },
       ""},
      {"objects", At::Phone, [](Data& d) { d.ObjectMap[{"nosuch", "x"}] = 1; },
       "its object \"nosuch_x\" is none of the game's"},
      {"objects, a variant", At::Phone, [](Data& d) { d.ObjectMap[{"omamori", "x"}] = 1; }, "its object \"omamori_x\""},
      {"objects, carried to the phone", At::Day, [](Data& d) { d.ObjectMap[{"nosuch", ""}] = 2; },
       "its object \"nosuch_\""},
      {"objects, not owned", At::Phone,
       [](Data& d) {
         d.ObjectMap[{"nosuch", "x"}] = 0;
         d.ObjectMap[{"omamori", ""}] = -4;
       },
       ""},
      {"objects of the tree", At::Phone, [](Data& d) { d.ObjectMap[{"handmirror", "g"}] = 1; }, ""},
      {"mails", At::Phone, [](Data& d) { d.ReadMails["no_such_mail"] = true; }, ""},
      {"news", At::Phone, [](Data& d) { d.ReadNews["no_such_news"] = true; }, ""},
      {"novel pages", At::Phone, [](Data& d) { d.ReadNovelPages[99999] = true; }, ""},
      {"read objects", At::Phone, [](Data& d) { d.ReadObjects["no_such_object"] = true; }, ""},
      {"calls", At::Phone,
       [](Data& d) {
         d.ReadSentMail = true;
         d.ReadIncomingCall = true;
         d.ReadOutgoingCall = true;
       },
       ""},
      {"minigame day", At::Phone, [](Data& d) { d.Rovezo.ID = "no_such_day"; }, ""},
      {"minigame lives", At::Phone, [](Data& d) { d.Rovezo = {0, 4, "1", false}; },
       "its minigame lives are 4, and a day has 0 to 3"},
      {"minigame lives, below none", At::Phone, [](Data& d) { d.Rovezo = {0, -1, "1", false}; },
       "its minigame lives are -1"},
      {"minigame lives, all", At::Phone, [](Data& d) { d.Rovezo = {120, 3, "1", true}; }, ""},
      {"minigame high score", At::Day, [](Data& d) { d.Rovezo.HighScore = -1; }, "its minigame high score is -1, below 0"},
  };
  return cases;
}

class WholeRecordField : public WholeRecord, public testing::WithParamInterface<std::size_t> {};

TEST_P(WholeRecordField, PlaysOrIsRefusedAtTheLoad) {
  const Case& c = Cases()[GetParam()];
  SCOPED_TRACE(c.field);
  Data record;
  if (c.at == At::Day) {
    record = Written("day2", {"day", "2", ""}, 200);
    ASSERT_EQ(record.Progress, (game::savedata::Progress{"day", "2", ""}));
    ASSERT_FALSE(record.Backlog.empty());
    ASSERT_TRUE(record.Letter.IsSaved);
  } else {
    record = Written("midnight1", {"midnight", "1", ""}, 20);
    ASSERT_EQ(record.Progress, (game::savedata::Progress{"midnight", "1", ""}));
  }
  c.change(record);
  // Named as the game names its files (a "\\" between folders on Windows).
  const std::string path = (std::filesystem::path(game::savedata::Dir()) / "4.json").string();
  const std::string why = path + " holds a game that cannot be resumed (" + c.refused;

  // As a slot: listed as the load would take it, then loaded. Written as
  // it is, with its own time.
  ASSERT_TRUE(game::util::WriteWholeFile(path, game::savedata::Encode(record)));
  {
    auto slots = game::savedata::LoadSlotInfos();
    ASSERT_TRUE(slots);
    ASSERT_EQ(slots->count(4), 1u);
    auto sm = Fresh();
    auto* before = sm->Current();
    auto loaded = sm->LoadFromSlot("4");
    if (c.refused.empty()) {
      EXPECT_TRUE(slots->at(4).CanLoad()) << slots->at(4).NotLoadable;
      ASSERT_TRUE(loaded) << loaded.error().Message();
      EXPECT_EQ(Plays(*sm, 300), "");
    } else {
      EXPECT_EQ(slots->at(4).NotLoadable.rfind(why, 0), 0u) << slots->at(4).NotLoadable;
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().Message().rfind("failed to load data from slot 4: " + why, 0), 0u)
          << loaded.error().Message();
      EXPECT_EQ(sm->Current(), before);
    }
  }
  std::filesystem::remove(path);

  // As the automatic save, with "yes" to the start-up question.
  ASSERT_TRUE(game::util::WriteWholeFile((std::filesystem::path(game::savedata::Dir()) / "auto.json").string(),
                                         game::savedata::Encode(record)));
  auto sm = Fresh();
  auto* before = sm->Current();
  auto yes = game::windowstate::confirmstate::New("loadautosave");
  yes.Value = "yes";
  testing::internal::CaptureStdout();
  auto answered = sm->HandleAutosaveFromConfirm(&yes);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answered) << answered.error().Message();
  if (c.refused.empty()) {
    EXPECT_NE(sm->Current(), before);
    EXPECT_EQ(sm->SaveData.Progress, record.Progress);
    EXPECT_EQ(Plays(*sm, 300), "");
  } else {
    EXPECT_EQ(sm->Current(), before);
    EXPECT_NE(log.find("failed to load autosave: failed to load data from slot auto: " +
                           (std::filesystem::path(game::savedata::Dir()) / "auto.json").string() +
                           " holds a game that cannot be resumed (" + c.refused),
              std::string::npos)
        << log;
    EXPECT_EQ(Plays(*sm, 30), "");  // the asking scene goes on
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, WholeRecordField, testing::Range<std::size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           std::string name;
                           for (char ch : Cases()[info.param].field) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

// ---------------------------------------------------------------- resumption

// Where the resumed scene fails: as it is made, at its first update (a fault
// or an error), at its first drawing after that, or well after.
enum class FailAt { Made, Updated, UpdateFails, Drawn, Later };

struct Arming {
  FailAt at = FailAt::Made;
  bool armed = false;  // off while the save is written
};
Arming& Armed() {
  static Arming a;
  return a;
}

// The game's scene, failing at the armed point; it saves as that scene does.
class Failing : public game::scene::Scene, public game::scene::Savable {
 public:
  explicit Failing(std::unique_ptr<game::scene::Scene> inner) : inner_(std::move(inner)) {}
  engine::Result<void> Update(SceneManager& game) override {
    auto r = inner_->Update(game);
    ++updates_;
    const FailAt at = Armed().at;
    if ((at == FailAt::Updated && updates_ == 1) || (at == FailAt::Later && updates_ == 50)) engine::Fault("made to fail");
    if (at == FailAt::UpdateFails && updates_ == 1) return engine::Fail(engine::Errorf("made to fail"));
    return r;
  }
  void Draw(engine::Image& screen) override {
    inner_->Draw(screen);
    if (Armed().at == FailAt::Drawn && updates_ == 1) engine::Fault("made to fail");
  }
  void Save(Data& record) override {
    if (auto* s = dynamic_cast<game::scene::Savable*>(inner_.get())) s->Save(record);
  }

 private:
  std::unique_ptr<game::scene::Scene> inner_;
  int updates_ = 0;
};

// The scene the player is in when they load: its menu asks for the load.
class Asker : public Plain {
 public:
  engine::Result<void> Update(SceneManager& game) override {
    game.HandleSaveFromMenu(menu);
    return {};
  }
  game::windowstate::menustate::Menu menu;
};

std::unique_ptr<game::scene::Scene> FailingOrAsker(const std::string& name, const std::string& id,
                                                   const std::string& variant) {
  if (name == "plain") return std::make_unique<Asker>();
  if (name == "day" && Armed().armed) {
    if (Armed().at == FailAt::Made) engine::Fault("made to fail");
    return std::make_unique<Failing>(game::scene::MakeScene(name, id, variant));
  }
  return GameOrPlain(name, id, variant);
}

int RunMarks() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(game::savedata::Dir())) {
    n += e.path().filename().string().starts_with(".run-");
  }
  return n;
}

class Resumption : public WholeRecord, public testing::WithParamInterface<FailAt> {};

// The game's own save of day 2, whose scene fails as it resumes: loaded as a
// slot from the menu and as the automatic save at "yes", both refused as the
// check refuses, the player left where they were; one that fails only once
// it was taken ends the run as any fault does.
TEST_P(Resumption, ASceneThatFailsAsItResumesRefusesItsLoad) {
  Armed() = {GetParam(), false};
  const Data record = Written("day2", {"day", "2", ""}, 200);
  Armed().armed = true;
  const bool taken = GetParam() == FailAt::Later;
  const std::string why = GetParam() == FailAt::UpdateFails ? "failed to update current scene: made to fail" : "panic: made to fail";
  const std::filesystem::path dir = game::savedata::Dir();
  auto refusal = [&](const std::string& file) {
    return (dir / file).string() + " holds a game that cannot be resumed (its scene failed as it was resumed: " + why + ")";
  };

  ASSERT_TRUE(record.Save("4"));
  {
    auto sm = Fresh(FailingOrAsker);
    auto* asker = dynamic_cast<Asker*>(sm->Current());
    ASSERT_NE(asker, nullptr);
    sm->SaveData.Chapter = "prologue";
    const Data before = sm->SaveData;
    // The title's music plays where the player loads from; the day's own
    // comes with the day.
    auto& music = game::resource::CurrentMusicPlayer;
    ASSERT_TRUE(music.SetMusic("title", "title"));
    asker->menu.LoadSlot = 4;
    const std::string failure = Plays(*sm, 60);
    if (taken) {
      EXPECT_EQ(failure, "panic: made to fail");
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(sm->Current(), asker);
      EXPECT_EQ(sm->SaveData, before);
      EXPECT_EQ(music.CurrentKey(), "title.title");
      EXPECT_TRUE(music.IsPlaying());
      ASSERT_TRUE(asker->menu.Slots);
      ASSERT_EQ(asker->menu.Slots->count(4), 1u);
      EXPECT_EQ(asker->menu.Slots->at(4).NotLoadable.rfind(refusal("4.json"), 0), 0u) << asker->menu.Slots->at(4).NotLoadable;
      // Refused at once by every later load while the file holds those
      // bytes, put back as it was or not; a save into the slot is another.
      const std::string file = ReadFile(dir / "4.json");
      ASSERT_TRUE(game::util::WriteWholeFile((dir / "4.json").string(), file));
      auto again = sm->LoadFromSlot("4");
      ASSERT_FALSE(again);
      EXPECT_NE(again.error().Message().find(refusal("4.json")), std::string::npos) << again.error().Message();
      EXPECT_EQ(sm->Current(), asker);
      // Mended, even with the time it was saved at kept, it is another file.
      Data mended;
      ASSERT_TRUE(mended.Load("4", nullptr));
      mended.ReadSentMail = !mended.ReadSentMail;
      ASSERT_TRUE(game::util::WriteWholeFile((dir / "4.json").string(), game::savedata::Encode(mended)));
      auto slots = game::savedata::LoadSlotInfos();
      ASSERT_TRUE(slots);
      EXPECT_TRUE(slots->at(4).CanLoad()) << slots->at(4).NotLoadable;
      ASSERT_TRUE(game::util::WriteWholeFile((dir / "4.json").string(), file));
      ASSERT_FALSE(sm->LoadFromSlot("4"));
      ASSERT_TRUE(record.Save("4"));
      slots = game::savedata::LoadSlotInfos();
      ASSERT_TRUE(slots);
      EXPECT_TRUE(slots->at(4).CanLoad()) << slots->at(4).NotLoadable;
    }
  }

  ASSERT_TRUE(record.Save("auto"));
  auto sm = Fresh(FailingOrAsker);
  auto* before = sm->Current();
  auto yes = game::windowstate::confirmstate::New("loadautosave");
  yes.Value = "yes";
  testing::internal::CaptureStdout();
  auto answered = sm->HandleAutosaveFromConfirm(&yes);
  const std::string failure = Plays(*sm, 60);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answered) << answered.error().Message();
  if (taken) {
    EXPECT_EQ(failure, "panic: made to fail");
  } else {
    EXPECT_EQ(failure, "");  // the asking scene goes on
    EXPECT_EQ(sm->Current(), before);
    EXPECT_NE(log.find("failed to load autosave: failed to load data from slot auto: " + refusal("auto.json")),
              std::string::npos)
        << log;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "abnormal_end"));
}

INSTANTIATE_TEST_SUITE_P(Failing, Resumption,
                         testing::Values(FailAt::Made, FailAt::Updated, FailAt::UpdateFails, FailAt::Drawn, FailAt::Later));

// A run that resumed the automatic save and ends in a fault while its live
// record is still the one resumed, and the file still holds it, does not
// bring that save back to the next start's question: the file stays, named
// in the log, and the run's mark goes. Once another automatic save is in
// place, or the live record is another game's, the end is asked about as
// any fault.
TEST_F(WholeRecord, AResumedAutosaveThatEndsInAFaultIsNotOfferedAgain) {
  const std::filesystem::path dir = game::savedata::Dir();
  struct Case {
    std::string name;
    std::function<void(SceneManager&)> then;  // after the resumption, before the fault
    bool offered;                             // the next start asks
  };
  std::vector<Case> cases = {
      {"nothing more", [](SceneManager&) {}, false},
      {"a new automatic save", [](SceneManager& sm) { ASSERT_TRUE(sm.Autosave()); }, true},
      {"a slot loaded",
       [this](SceneManager& sm) {
         ASSERT_TRUE(sm.LoadFromSlot("5"));
         ASSERT_EQ(Plays(sm, 3), "");
       },
       true},
      {"a slot whose load was refused",
       [this](SceneManager& sm) {
         Armed().at = FailAt::Updated;
         ASSERT_TRUE(sm.LoadFromSlot("5"));
         ASSERT_EQ(Plays(sm, 3, false), "");
         Armed().at = FailAt::Later;
       },
       false},
      {"a new game", [](SceneManager& sm) { ASSERT_TRUE(sm.InitSaveData()); }, true},
      {"another copy's automatic save", [](SceneManager& sm) { ASSERT_TRUE(sm.SaveData.Save("auto")); }, true},
  };
#ifndef _WIN32
  // The syncs are failed through the POSIX form's hooks.
  const engine::detail::SyncFn fail = testing_support::FailsWith<EIO>;
  cases.push_back({"a write that failed before its rename",
                   [&](SceneManager& sm) {
                     auto old = engine::detail::SetFileSyncForTest(fail);
                     EXPECT_FALSE(sm.Autosave());
                     engine::detail::SetFileSyncForTest(old);
                   },
                   false});
  cases.push_back({"a write in place whose folder did not sync",
                   [&](SceneManager& sm) {
                     auto old = engine::detail::SetFolderSyncForTest(fail);
                     EXPECT_FALSE(sm.Autosave());
                     engine::detail::SetFolderSyncForTest(old);
                   },
                   true});
#endif
  Armed() = {FailAt::Later, false};
  const Data record = Written("day2", {"day", "2", ""}, 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Armed() = {FailAt::Later, false};
    ASSERT_TRUE(record.Save("auto"));
    ASSERT_TRUE(record.Save("5"));
    game::savedata::BeginRun();
    Armed().armed = true;
    auto sm = Fresh(FailingOrAsker);
    ASSERT_EQ(RunMarks(), 1);
    auto yes = game::windowstate::confirmstate::New("loadautosave");
    yes.Value = "yes";
    ASSERT_TRUE(sm->HandleAutosaveFromConfirm(&yes));
    // Drawn once at least: a load is taken once its scene was drawn.
    ASSERT_EQ(Plays(*sm, 5), "");
    c.then(*sm);
    const std::string saved = ReadFile(dir / "auto.json");
    EXPECT_EQ(Plays(*sm, 60, false), "panic: made to fail");
    testing::internal::CaptureStdout();
    game::scene::noteAbnormalEnd(sm.get());  // as the tick's trap does
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::filesystem::exists(dir / "abnormal_end"), c.offered);
    EXPECT_EQ(RunMarks(), 0);
    const std::string blamed = "the automatic save " + (dir / "auto.json").string() +
                               " was resumed at this start and the run ended before it wrote a new one: it is not "
                               "offered at the next start, and stays as it is";
    EXPECT_EQ(log.find(blamed) != std::string::npos, !c.offered) << log;
    EXPECT_EQ(ReadFile(dir / "auto.json"), saved);
    // The next start.
    game::savedata::BeginRun();
    auto marker = game::savedata::CheckAbnormalEnd();
    ASSERT_TRUE(marker) << marker.error().Message();
    EXPECT_EQ(*marker, c.offered);
    game::savedata::EndRun();
    std::filesystem::remove(dir / "abnormal_end");
  }
}

}  // namespace
}  // namespace scenetest
