// The marks of runs in progress in the save folders: what a start makes of
// the marks that runs ended unseen left, and the run's own mark.
#include "game/savedata/runs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/os.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/game.hpp"
#include "game/settings/settings.hpp"
#include "game/tempconfig.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempConfig;
using testing_support::WriteFile;

std::vector<std::string> RunMarksIn(const std::string& folder) {
  std::vector<std::string> marks;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".run-")) marks.push_back(name);
  }
  return marks;
}

std::string SaveFolder(const std::string& lang) { return game::settings::UserConfigDir() + "/SavesDir/" + lang; }

// The mark a run killed outside the game leaves: there, and held by nobody.
void LeaveEndedMark(const std::string& folder) {
  fs::create_directories(folder);
  auto mark = engine::RunMark::Make(folder);
  ASSERT_TRUE(mark) << mark.error().Message();
}

TEST(Runs, AStartNotesTheRunsThatEndedUnseenInEveryLanguage) {
  TempConfig cfg("en");
  // en: ended, with an automatic save; ja: ended before its first one;
  // zh-cn: a copy that still runs; zh-tw: no run at all.
  LeaveEndedMark(SaveFolder("en"));
  WriteFile(SaveFolder("en") + "/auto.json", "{}");
  LeaveEndedMark(SaveFolder("ja"));
  fs::create_directories(SaveFolder("zh-cn"));
  auto live = engine::RunMark::Make(SaveFolder("zh-cn"));
  ASSERT_TRUE(live) << live.error().Message();
  WriteFile(SaveFolder("zh-cn") + "/auto.json", "{}");
  WriteFile(SaveFolder("zh-tw") + "/auto.json", "{}");

  testing::internal::CaptureStdout();
  game::savedata::BeginRun();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("a run ended unseen (killed, or the power was cut): the automatic save in " +
                        fs::path(SaveFolder("en")).make_preferred().string() + " is offered\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("a run ended unseen (killed, or the power was cut), with no automatic save in " +
                        fs::path(SaveFolder("ja")).make_preferred().string() + " to offer\n"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("zh-"), std::string::npos) << logged;
  EXPECT_EQ(ReadFile(SaveFolder("en") + "/abnormal_end").size(), 19u);
  EXPECT_FALSE(fs::exists(SaveFolder("ja") + "/abnormal_end"));
  EXPECT_FALSE(fs::exists(SaveFolder("zh-cn") + "/abnormal_end"));
  EXPECT_FALSE(fs::exists(SaveFolder("zh-tw") + "/abnormal_end"));
  EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());
  EXPECT_TRUE(RunMarksIn(SaveFolder("ja")).empty());
  EXPECT_EQ(RunMarksIn(SaveFolder("zh-cn")).size(), 1u);

  // Each end is noted once: the next start finds nothing more.
  ASSERT_TRUE(game::savedata::DeleteAbnormalEnd());
  testing::internal::CaptureStdout();
  game::savedata::BeginRun();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(SaveFolder("en") + "/abnormal_end"));
  game::savedata::EndRun();
}

TEST(Runs, AnEndedRunWhoseEndCannotBeNotedStaysForTheNextStart) {
  TempConfig cfg("en");
  LeaveEndedMark(SaveFolder("en"));
  WriteFile(SaveFolder("en") + "/auto.json", "{}");
  fs::create_directories(SaveFolder("en") + "/abnormal_end");
  testing::internal::CaptureStdout();
  game::savedata::BeginRun();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("failed to look for runs that ended unseen: failed to create abnormal end file: open "),
            std::string::npos)
      << logged;
  EXPECT_EQ(RunMarksIn(SaveFolder("en")).size(), 1u);
  fs::remove(SaveFolder("en") + "/abnormal_end");
  game::savedata::BeginRun();
  EXPECT_EQ(ReadFile(SaveFolder("en") + "/abnormal_end").size(), 19u);
  EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());
  game::savedata::EndRun();
}

TEST(Runs, TheRunsOwnMarkLastsUntilItsEndIsSeen) {
  TempConfig cfg("en");
  fs::create_directories(SaveFolder("en"));
  // Outside a begun run (these tests, a start that failed) nothing is marked.
  game::savedata::MarkRun();
  EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());

  struct Case {
    std::string name;
    bool folder_in_marker_place;
    void (*end)();
    bool mark_stays;
  };
  const std::vector<Case> cases = {
      {"clean end", false, [] { game::savedata::EndRun(); }, false},
      {"fault noted", false, [] { game::scene::noteAbnormalEnd(); }, false},
      // Not noted: the mark is the one sign the next start can find.
      {"fault not noted", true, [] { game::scene::noteAbnormalEnd(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder_in_marker_place) fs::create_directories(SaveFolder("en") + "/abnormal_end");
    game::savedata::BeginRun();
    game::savedata::MarkRun();
    game::savedata::MarkRun();  // once a run
    ASSERT_EQ(RunMarksIn(SaveFolder("en")).size(), 1u);
    // Another copy starting meanwhile takes it for a run that goes on.
    auto found = engine::TakeEndedRuns(SaveFolder("en"), [] { return engine::Result<void>{}; });
    ASSERT_TRUE(found) << found.error().Message();
    EXPECT_FALSE(*found);
    testing::internal::CaptureStdout();
    c.end();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(RunMarksIn(SaveFolder("en")).size(), c.mark_stays ? 1u : 0u);
    game::savedata::EndRun();
    EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());
    fs::remove_all(SaveFolder("en") + "/abnormal_end");
  }
}

}  // namespace
