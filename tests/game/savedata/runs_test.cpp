// The marks of runs in progress in the save folders: what a start makes of
// the marks that runs ended unseen left, and the run's own mark.
#include "game/savedata/runs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
  // The marker offers it, at a preface in that language: nothing in this
  // start's own, whose run left no automatic save.
  EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
  game::settings::Current().Lang = "ja";
  EXPECT_TRUE(game::savedata::ClaimAbnormalEnd());
  ASSERT_TRUE(game::savedata::DeleteAbnormalEnd());

  // Each end is noted once: the next start finds nothing more.
  testing::internal::CaptureStdout();
  game::savedata::EndRun();
  game::savedata::BeginRun();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(SaveFolder("ja") + "/abnormal_end"));
  EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
  // A run killed since, before its first scene change: its preface has
  // nothing to offer, and leaves its mark for the next start to clear.
  LeaveEndedMark(SaveFolder("ja"));
  fs::remove(SaveFolder("ja") + "/auto.json");
  EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
  EXPECT_EQ(RunMarksIn(SaveFolder("ja")).size(), 1u);
  game::savedata::EndRun();
}

// A marker that cannot be written (something else in its place, a full
// disk) leaves one of the ended runs' marks in its place, through every
// start until a preface in that language asks: a start closed at its
// language menu, or one that plays another language, loses no end. The
// preface holds it while it asks: another copy starting meanwhile takes it
// for a run going on, and a start closed at the question leaves it for the
// next one.
TEST(Runs, AnEndWhoseMarkerCannotBeWrittenKeepsAMarkUntilAPrefaceAsks) {
  struct Case {
    std::string name;
    std::function<void(const std::string& marker)> place;  // what is in the marker's place
    bool full_disk;                                       // at each start's look
    std::string why;  // in the log, after the marker's path; empty where the limit cuts the log
  };
  std::vector<Case> cases = {
      {"a folder in its place", [](const std::string& m) { WriteFile(m + "/kept.txt", "kept"); }, false,
       ": not a regular file"},
  };
#ifndef _WIN32
  cases.push_back({"a pipe in its place", [](const std::string& m) { EXPECT_EQ(mkfifo(m.c_str(), 0644), 0); }, false,
                   ": not a regular file"});
  cases.push_back({"a link in its place", [](const std::string& m) { fs::create_symlink(m + ".target", m); }, false,
                   ": a link is in its place (not followed)"});
  // The marker is made, empty, and its write fails.
  cases.push_back({"a full disk", [](const std::string&) {}, true, ""});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempConfig cfg("en");
    const std::string ja = SaveFolder("ja");
    const std::string marker = Native(ja + "/abnormal_end");
    // Japanese runs killed one after another, each leaving its mark.
    for (int kill = 0; kill < 3; ++kill) LeaveEndedMark(ja);
    WriteFile(ja + "/auto.json", "{}");
    c.place(marker);
    auto start = [&] {
      testing::internal::CaptureStdout();
      {
#ifndef _WIN32
        std::optional<testing_support::FileSizeLimit> full;
        if (c.full_disk) full.emplace(0);
#endif
        game::savedata::BeginRun();
      }
      return testing::internal::GetCapturedStdout();
    };
    // English starts: one closed at its language menu, one that plays.
    for (int english = 0; english < 2; ++english) {
      SCOPED_TRACE(english);
      game::settings::Current().Lang = "en";
      const std::string logged = start();
      EXPECT_EQ(RunMarksIn(ja).size(), 1u);
      if (!c.why.empty()) {
        const std::string named = "a run ended unseen (killed, or the power was cut): the automatic save in " +
                                  Native(ja) + " is offered by its run's mark, kept there until a preface in that "
                                  "language asks (failed to create abnormal end file: open " + marker + c.why + ")\n";
        const auto at = logged.find(named);
        EXPECT_NE(at, std::string::npos) << logged;
        EXPECT_EQ(logged.find("a run ended unseen", at + 1), std::string::npos) << logged;
      }
      if (english == 1) {
        EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
      }
      game::savedata::EndRun();
    }
    // A Japanese start asks; closed at the question, it leaves it for the next.
    game::settings::Current().Lang = "ja";
    for (int japanese = 0; japanese < 2; ++japanese) {
      SCOPED_TRACE(japanese);
      start();
      testing::internal::CaptureStdout();
      const bool asked = game::savedata::ClaimAbnormalEnd();
      testing::internal::GetCapturedStdout();
      ASSERT_TRUE(asked);
      auto found = engine::TakeEndedRuns(ja, [] { return engine::Result<void>{}; });
      ASSERT_TRUE(found) << found.error().Message();
      EXPECT_FALSE(*found);
      EXPECT_TRUE(engine::EndedRuns::Hold(ja).Empty());
      EXPECT_EQ(RunMarksIn(ja).size(), 1u);
      if (japanese == 1) break;
      game::savedata::EndRun();
      EXPECT_FALSE(engine::EndedRuns::Hold(ja).Empty());
    }
    // The answer takes it: asked once, it asks nothing more.
    ASSERT_TRUE(game::savedata::DeleteAbnormalEnd());
    EXPECT_TRUE(RunMarksIn(ja).empty());
    game::savedata::EndRun();
    EXPECT_EQ(start(), "");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
    testing::internal::GetCapturedStdout();
    game::savedata::EndRun();
    if (c.full_disk) {
      EXPECT_FALSE(fs::exists(marker));
    }
  }
}

// One end, one question, however many copies start at once (a double
// click): the preface that asks holds what it asks about, and another
// copy's finds it held, or answered, and asks nothing. An end that comes
// while it is asked keeps its mark, for a question of its own.
TEST(Runs, OneEndIsAskedAboutByOnePreface) {
  TempConfig cfg("en");
  const std::string folder = SaveFolder("en");
  LeaveEndedMark(folder);
  WriteFile(folder + "/auto.json", "{}");
  game::savedata::BeginRun();
  const std::string marker = (fs::path(game::savedata::Dir()) / "abnormal_end").string();
  ASSERT_TRUE(fs::exists(marker));
  std::string logged;
  {
    // The other start's preface comes first, and asks.
    auto asking = engine::FileHold::Take(marker, false);
    ASSERT_TRUE(asking) << asking.error().Message();
    testing::internal::CaptureStdout();
    const bool asked = game::savedata::ClaimAbnormalEnd();
    // A run killed meanwhile, and a third copy starting: its marker is
    // held, so its mark stays, and that copy's preface asks about it.
    LeaveEndedMark(folder);
    game::savedata::EndRun();
    game::savedata::BeginRun();
    const bool later_asked = game::savedata::ClaimAbnormalEnd();
    logged = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(later_asked);
    ASSERT_TRUE(asking->Remove());
  }
  const std::string held_by_another = "another copy of the game asks about the abnormal end noted in " +
                                      game::savedata::Dir() + ": it is not asked here\n";
  const auto at = logged.find(held_by_another);
  EXPECT_NE(at, std::string::npos) << logged;
  EXPECT_NE(logged.find(held_by_another, at + 1), std::string::npos) << logged;
  EXPECT_NE(logged.find("is offered by its run's mark, kept there until a preface in that language asks (failed to "
                        "create abnormal end file: lock " + marker + ": another copy of the game holds it)\n"),
            std::string::npos)
      << logged;
  EXPECT_EQ(RunMarksIn(folder).size(), 1u);
  ASSERT_TRUE(game::savedata::DeleteAbnormalEnd());
  EXPECT_TRUE(RunMarksIn(folder).empty());
  // A later preface of this run (after the credits), or of a later start,
  // asks nothing.
  EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
  game::savedata::EndRun();
  game::savedata::BeginRun();
  EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
  game::savedata::EndRun();
}

// A fault while this run's preface asks: the marker it holds is there, and
// stays for the next start, which asks once; the run's mark goes as after
// any fault that was noted.
TEST(Runs, AFaultWhileThePrefaceAsksLeavesTheQuestionForTheNextStart) {
  TempConfig cfg("en");
  fs::create_directories(SaveFolder("en"));
  WriteFile(SaveFolder("en") + "/auto.json", "{}");
  ASSERT_TRUE(game::savedata::WriteAbnormalEnd());
  game::savedata::BeginRun();
  game::savedata::MarkRun();
  ASSERT_TRUE(game::savedata::ClaimAbnormalEnd());
  testing::internal::CaptureStdout();
  game::scene::noteAbnormalEnd();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_EQ(logged.find("failed to note error"), std::string::npos) << logged;
  EXPECT_TRUE(RunMarksIn(SaveFolder("en")).empty());
  game::savedata::BeginRun();
  EXPECT_TRUE(game::savedata::ClaimAbnormalEnd());
  ASSERT_TRUE(game::savedata::DeleteAbnormalEnd());
  game::savedata::EndRun();
  game::savedata::BeginRun();
  EXPECT_FALSE(game::savedata::ClaimAbnormalEnd());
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
