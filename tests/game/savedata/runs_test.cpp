// The marks of runs in progress in the save folders: what a start makes of
// the marks that runs ended unseen left, and the run's own mark.
#include "game/savedata/runs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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

std::string Native(const std::string& path) { return fs::path(path).make_preferred().string(); }

TEST(Runs, AStartNotesTheRunsThatEndedUnseenInEveryLanguage) {
  TempConfig cfg("en");
  // ja: ended, with an automatic save; en (the current language): ended
  // before its first one; zh-cn: a copy that still runs; zh-tw: no run at all.
  LeaveEndedMark(SaveFolder("ja"));
  WriteFile(SaveFolder("ja") + "/auto.json", "{}");
  LeaveEndedMark(SaveFolder("en"));
  fs::create_directories(SaveFolder("zh-cn"));
  auto live = engine::RunMark::Make(SaveFolder("zh-cn"));
  ASSERT_TRUE(live) << live.error().Message();
  WriteFile(SaveFolder("zh-cn") + "/auto.json", "{}");
  WriteFile(SaveFolder("zh-tw") + "/auto.json", "{}");

  testing::internal::CaptureStdout();
  game::savedata::BeginRun();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("a run ended unseen (killed, or the power was cut): the automatic save in " +
                        Native(SaveFolder("ja")) + " is offered\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("a run ended unseen (killed, or the power was cut), with no automatic save in " +
                        Native(SaveFolder("en")) + " to offer\n"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("zh-"), std::string::npos) << logged;
  // The marker goes beside the mark, for a later start in that language.
  EXPECT_EQ(ReadFile(SaveFolder("ja") + "/abnormal_end").size(), 19u);
  EXPECT_FALSE(fs::exists(SaveFolder("en") + "/abnormal_end"));
  EXPECT_FALSE(fs::exists(SaveFolder("zh-cn") + "/abnormal_end"));
  EXPECT_FALSE(fs::exists(SaveFolder("zh-tw") + "/abnormal_end"));
  EXPECT_TRUE(RunMarksIn(SaveFolder("ja")).empty());
  EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());
  EXPECT_EQ(RunMarksIn(SaveFolder("zh-cn")).size(), 1u);
  // This start offers it only in its own language, once.
  EXPECT_FALSE(game::savedata::TakeUnseenEndOffer());
  game::settings::Current().Lang = "ja";
  EXPECT_TRUE(game::savedata::TakeUnseenEndOffer());
  EXPECT_FALSE(game::savedata::TakeUnseenEndOffer());

  // Each end is noted once: the next start finds nothing more.
  ASSERT_TRUE(game::savedata::DeleteAbnormalEnd());
  testing::internal::CaptureStdout();
  game::savedata::BeginRun();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(SaveFolder("ja") + "/abnormal_end"));
  EXPECT_FALSE(game::savedata::TakeUnseenEndOffer());
  game::savedata::EndRun();
}

// A marker that cannot be written (something else in its place, a full
// disk) keeps no end for later: this start offers it, the failure is named,
// and the marks go, so that the next start asks nothing more about them.
TEST(Runs, AnEndedRunIsTakenOnceWhereItsMarkerCannotBeWritten) {
  struct Case {
    std::string name;
    // Puts the fault in place; what it gives lasts while the start looks.
    std::function<std::shared_ptr<void>(const std::string& marker)> fault;
    std::string named;  // in the log: the marker's path between these
    std::string why;
  };
  std::vector<Case> cases = {
      {"a folder in its place",
       [](const std::string& m) {
         WriteFile(m + "/kept.txt", "kept");
         return nullptr;
       },
       "failed to create abnormal end file: open ", ": not a regular file"},
  };
#ifndef _WIN32
  cases.push_back({"a pipe in its place",
                   [](const std::string& m) {
                     EXPECT_EQ(mkfifo(m.c_str(), 0644), 0);
                     return nullptr;
                   },
                   "failed to create abnormal end file: open ", ": not a regular file"});
  cases.push_back({"a link in its place",
                   [](const std::string& m) {
                     fs::create_symlink(m + ".target", m);
                     return nullptr;
                   },
                   "failed to create abnormal end file: open ", ": a link is in its place (not followed)"});
  // The marker is made, empty, and its write fails. The limit cuts the
  // captured log as well: only the marks and the offer are seen.
  cases.push_back({"a full disk", [](const std::string&) { return std::make_shared<testing_support::FileSizeLimit>(0); }, "", ""});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempConfig cfg("en");
    const std::string marker = Native(SaveFolder("en") + "/abnormal_end");
    // Runs killed one after another, each leaving its mark.
    for (int kill = 0; kill < 3; ++kill) LeaveEndedMark(SaveFolder("en"));
    WriteFile(SaveFolder("en") + "/auto.json", "{}");
    testing::internal::CaptureStdout();
    {
      auto fault = c.fault(marker);
      game::savedata::BeginRun();
    }
    const std::string logged = testing::internal::GetCapturedStdout();
    if (!c.named.empty()) {
      const std::string named = c.named + marker + c.why + "\n";
      const auto at = logged.find(named);
      EXPECT_NE(at, std::string::npos) << logged;
      EXPECT_EQ(logged.find(named, at + 1), std::string::npos) << logged;
      EXPECT_NE(logged.find("the automatic save in " + Native(SaveFolder("en")) + " is offered\n"), std::string::npos)
          << logged;
    }
    EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());
    EXPECT_TRUE(game::savedata::TakeUnseenEndOffer());
    EXPECT_FALSE(game::savedata::TakeUnseenEndOffer());
    testing::internal::CaptureStdout();
    game::savedata::BeginRun();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(game::savedata::TakeUnseenEndOffer());
    game::savedata::EndRun();
  }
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

// A mark that cannot be made (here no save folder yet) is tried again at
// each scene change until it is: the run is not left unmarked to its end.
TEST(Runs, AMarkThatCannotBeMadeIsTriedAgainUntilItIs) {
  TempConfig cfg("en");
  game::savedata::BeginRun();
  testing::internal::CaptureStdout();
  game::savedata::MarkRun();
  game::savedata::MarkRun();
  const std::string logged = testing::internal::GetCapturedStdout();
  const std::string failed = "failed to mark the run in progress: lock " + game::savedata::Dir() + "/.newrun-";
  const auto at = logged.find(failed);
  EXPECT_NE(at, std::string::npos) << logged;
  EXPECT_EQ(logged.find(failed, at + 1), std::string::npos) << logged;
  fs::create_directories(SaveFolder("en"));
  game::savedata::MarkRun();
  EXPECT_EQ(RunMarksIn(SaveFolder("en")).size(), 1u);
  game::savedata::MarkRun();
  EXPECT_EQ(RunMarksIn(SaveFolder("en")).size(), 1u);
  game::savedata::EndRun();
  EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());
}

}  // namespace
