// The marks of runs in progress: held while their run lasts, left unheld by
// a run that ended without removing its own, and taken by a later look.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/os.hpp"
#include "engine/ownfiles.hpp"
#include "support/portable.hpp"

namespace {

namespace fs = std::filesystem;

struct Folder {
  testing_support::TempDir dir{"oriha-runs"};
  std::string path = dir.Str();
  std::vector<std::string> Marks() const { return Named(".run-"); }
  // Marks, and what makes them: nothing else starts with a dot here.
  std::vector<std::string> Entries() const { return Named("."); }

 private:
  std::vector<std::string> Named(std::string_view start) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      const std::string name = testing_support::Utf8(e.path().filename());
      if (name.starts_with(start)) names.push_back(name);
    }
    return names;
  }
};

// Another copy's doing, run once at a step of this one's (SetRunStepForTest)
// on a file whose path starts as given; what it does there steps into no
// further step.
class AtStep {
 public:
  using Then = std::function<void(const std::string& path)>;
  AtStep(std::string step, std::string path_start, Then then) {
    step_ = std::move(step);
    start_ = std::move(path_start);
    then_ = std::move(then);
    ran_ = false;
    old_ = engine::detail::SetRunStepForTest(Hook);
  }
  ~AtStep() {
    engine::detail::SetRunStepForTest(old_);
    then_ = nullptr;
  }
  AtStep(const AtStep&) = delete;
  AtStep& operator=(const AtStep&) = delete;
  bool Ran() const { return ran_; }

 private:
  static void Hook(std::string_view step, const std::string& path) {
    if (step != step_ || !path.starts_with(start_) || !then_) return;
    auto then = std::exchange(then_, nullptr);
    ran_ = true;
    then(path);
  }
  static inline std::string step_, start_;
  static inline Then then_;
  static inline bool ran_ = false;
  engine::detail::RunStepFn old_ = nullptr;
};

// A look at the folder that counts how often it noted ended runs.
struct Look {
  int noted = 0;
  engine::Result<bool> At(const std::string& folder, engine::Result<void> outcome = {}) {
    return engine::TakeEndedRuns(folder, [&] {
      ++noted;
      return outcome;
    });
  }
};

TEST(RunMarks, AHeldMarkIsARunGoingOnAndAnUnheldOneARunThatEnded) {
  Folder f;
  auto live = engine::RunMark::Make(f.path);
  ASSERT_TRUE(live) << live.error().Message();
  EXPECT_EQ(live->Path().rfind(f.path + "/.run-", 0), 0u) << live->Path();
  Look look;
  auto found = look.At(f.path);
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_FALSE(*found);
  EXPECT_EQ(look.noted, 0);

  // A run killed: its mark stays, held by no one.
  { ASSERT_TRUE(engine::RunMark::Make(f.path)); }
  ASSERT_EQ(f.Marks().size(), 2u);
  found = look.At(f.path);
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_TRUE(*found);
  EXPECT_EQ(look.noted, 1);
  EXPECT_EQ(f.Marks(), std::vector<std::string>{fs::path(live->Path()).filename().string()});
  // Taken once.
  found = look.At(f.path);
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
  EXPECT_EQ(look.noted, 1);

  // A clean end takes the mark away; nothing is left to find.
  ASSERT_TRUE(live->Remove());
  EXPECT_EQ(live->Path(), "");
  EXPECT_TRUE(f.Marks().empty());
  found = look.At(f.path);
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
  EXPECT_EQ(look.noted, 1);
}

TEST(RunMarks, AnEndThatCannotBeNotedKeepsItsMark) {
  Folder f;
  { ASSERT_TRUE(engine::RunMark::Make(f.path)); }
  Look look;
  auto found = look.At(f.path, engine::Fail(engine::Errorf("disk full")));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().Message(), "disk full");
  EXPECT_EQ(f.Marks().size(), 1u);
  found = look.At(f.path);
  ASSERT_TRUE(found);
  EXPECT_TRUE(*found);
  EXPECT_TRUE(f.Marks().empty());
  EXPECT_EQ(look.noted, 2);
}

TEST(RunMarks, OnlyTheMarksThemselvesAreRuns) {
  Folder f;
  fs::create_directory(f.dir.Path() / ".run-1-abcdef");
  fs::create_directory(f.dir.Path() / ".newrun-1-abcdef");
  std::ofstream(f.dir.Path() / "run-1-abcdef") << "";
  std::ofstream(f.dir.Path() / ".runs") << "";
  // What a copy killed while it made its mark left: no run's, and cleared.
  std::ofstream(f.dir.Path() / ".newrun-2-abcdef") << "";
  Look look;
  auto found = look.At(f.path);
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_FALSE(*found);
  EXPECT_TRUE(fs::is_directory(f.dir.Path() / ".run-1-abcdef"));
  EXPECT_TRUE(fs::is_directory(f.dir.Path() / ".newrun-1-abcdef"));
  EXPECT_TRUE(fs::exists(f.dir.Path() / "run-1-abcdef"));
  EXPECT_FALSE(fs::exists(f.dir.Path() / ".newrun-2-abcdef"));
  // No folder, no runs: nothing is made there.
  const std::string missing = f.path + "/none";
  found = look.At(missing);
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_FALSE(*found);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(look.noted, 0);
}

#ifndef _WIN32
int FailingSync(int) {
  errno = EIO;
  return -1;
}
#endif

TEST(RunMarks, AMarkThatCannotBeMadeHeldOrPutOnTheDiskLeavesNothing) {
  struct Case {
    std::string name;
    std::string folder;                         // where it is made, under the test's
    std::function<void(const Folder&)> before;  // sets the fault up
    std::function<void()> after;                // undoes it
    std::string error;                          // the start of the error, after the folder
  };
  // A look holding the new mark when it is to be locked; it then removes it.
  static std::unique_ptr<engine::ownfiles::FileLock> looking;
  static std::unique_ptr<AtStep> at;
  std::vector<Case> cases = {
      {"no folder", "/none", [](const Folder&) {}, [] {}, "lock {}/none/.newrun-"},
      {"its new name held by a look", "",
       [](const Folder& f) {
         at = std::make_unique<AtStep>("opened", f.path + "/.newrun-", [](const std::string& path) {
           looking = std::make_unique<engine::ownfiles::FileLock>(
               path, engine::ownfiles::FileLock::Mode::AloneIfFree, "run", engine::ownfiles::FileLock::Open::Existing);
         });
       },
       [] {
         ASSERT_TRUE(at->Ran());
         EXPECT_TRUE(looking->Held());
         EXPECT_TRUE(looking->Remove());
         at.reset();
       },
       "lock {}/.newrun-"},
  };
#ifndef _WIN32
  // Windows flushes the file's data (FlushFileBuffers) and has no folder to
  // sync; these go through the POSIX form's hooks.
  static engine::detail::SyncFn old;
  cases.push_back({"its data not synced", "",
                   [](const Folder&) { old = engine::detail::SetFileSyncForTest(FailingSync); },
                   [] { engine::detail::SetFileSyncForTest(old); }, "sync {}/.run-"});
  cases.push_back({"its name not synced", "",
                   [](const Folder&) { old = engine::detail::SetFolderSyncForTest(FailingSync); },
                   [] { engine::detail::SetFolderSyncForTest(old); }, "sync {}: Input/output error"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    c.before(f);
    auto mark = engine::RunMark::Make(f.path + c.folder);
    c.after();
    ASSERT_FALSE(mark);
    const std::string want = fmt::format(fmt::runtime(c.error), f.path);
    EXPECT_EQ(mark.error().Message().rfind(want, 0), 0u) << mark.error().Message();
    EXPECT_TRUE(f.Entries().empty());
  }
}

// Another copy's look stepping in anywhere while this one makes its mark:
// it never takes the new mark for a run that ended.
TEST(RunMarks, ALookWhileAMarkIsMadeNeverTakesIt) {
  struct Case {
    std::string name;
    std::string step;  // of the make's, on its new name
    bool made;         // else the look took the new name for a leftover
  };
  for (const Case& c : {Case{"before its lock", "opened", false}, Case{"before its rename", "held", true}}) {
    SCOPED_TRACE(c.name);
    Folder f;
    Look look;
    AtStep at(c.step, f.path + "/.newrun-", [&](const std::string&) {
      auto found = look.At(f.path);
      EXPECT_TRUE(found) << found.error().Message();
    });
    auto mark = engine::RunMark::Make(f.path);
    ASSERT_TRUE(at.Ran());
    EXPECT_EQ(look.noted, 0);
    EXPECT_EQ(mark.has_value(), c.made);
    EXPECT_EQ(f.Entries().size(), c.made ? 1u : 0u);
    // Made, it is held: a later look takes it for a run that goes on.
    auto found = look.At(f.path);
    ASSERT_TRUE(found) << found.error().Message();
    EXPECT_FALSE(*found);
    EXPECT_EQ(f.Marks().size(), c.made ? 1u : 0u);
  }
}

// A look held up anywhere (a debugger, a stopped terminal job, a slow disk)
// while the run whose mark it looks at ends cleanly: it takes nothing, and
// makes nothing.
TEST(RunMarks, ALookHeldUpNeverTakesACleanEnd) {
  struct Case {
    std::string name;
    std::string step;  // where the run ends, on its mark
    bool in_removal;   // a step of the removal's, else of the look's
  };
  for (const Case& c : {Case{"after the look listed it", "listed", false},
                        Case{"after the look opened it", "opened", false},
                        Case{"between its name going and its lock", "unlinked", true}}) {
    SCOPED_TRACE(c.name);
    Folder f;
    auto live = engine::RunMark::Make(f.path);
    ASSERT_TRUE(live) << live.error().Message();
    Look look;
    engine::Result<bool> found = false;
    {
      // Any of its names: Windows takes a mark out of a look's way before
      // it removes it.
      AtStep at(c.step, f.path + "/.", [&](const std::string&) {
        if (c.in_removal) {
          found = look.At(f.path);
        } else {
          EXPECT_TRUE(live->Remove());
        }
      });
      if (c.in_removal) {
        EXPECT_TRUE(live->Remove());
      } else {
        found = look.At(f.path);
      }
      ASSERT_TRUE(at.Ran());
    }
    ASSERT_TRUE(found) << found.error().Message();
    EXPECT_FALSE(*found);
    EXPECT_EQ(look.noted, 0);
    EXPECT_TRUE(f.Entries().empty());
  }
}

#ifndef _WIN32
// A clean end a power cut could undo would be taken for an unseen one.
TEST(RunMarks, ACleanEndIsOnTheDiskOrAFailure) {
  Folder f;
  auto live = engine::RunMark::Make(f.path);
  ASSERT_TRUE(live) << live.error().Message();
  const auto old = engine::detail::SetFolderSyncForTest(FailingSync);
  auto removed = live->Remove();
  engine::detail::SetFolderSyncForTest(old);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().Message(), "sync " + f.path + ": Input/output error");
  EXPECT_TRUE(f.Entries().empty());
}
#endif

// A copy of the game stopped anywhere keeps no other from marking its run
// or looking: no lock is shared between them. The runs' lock an older
// version held while it looked (".runs.lock") means nothing now.
TEST(RunMarks, NoCopyStoppedAnywhereKeepsAnotherFromMarkingOrLooking) {
  struct Case {
    std::string name;
    bool a_folder;  // else a file held alone
  };
  for (const Case& c : {Case{"the old runs' lock held", false}, Case{"a folder in its place", true}}) {
    SCOPED_TRACE(c.name);
    Folder f;
    const std::string old_lock = f.path + "/.runs.lock";
    std::unique_ptr<engine::ownfiles::FileLock> held;
    if (c.a_folder) {
      fs::create_directory(old_lock);
    } else {
      held = std::make_unique<engine::ownfiles::FileLock>(old_lock, engine::ownfiles::FileLock::Mode::AloneIfFree,
                                                          "folder's runs");
      ASSERT_TRUE(held->Held());
    }
    // A copy stopped while it made its mark, held before its rename.
    std::optional<engine::Result<engine::RunMark>> other;
    {
      AtStep at("held", f.path + "/.newrun-", [&](const std::string&) {
        { ASSERT_TRUE(engine::RunMark::Make(f.path)); }  // then killed
        auto live = engine::RunMark::Make(f.path);
        ASSERT_TRUE(live) << live.error().Message();
        Look look;
        auto found = look.At(f.path);
        ASSERT_TRUE(found) << found.error().Message();
        EXPECT_TRUE(*found);
        EXPECT_EQ(look.noted, 1);
        EXPECT_TRUE(live->Remove());
      });
      other = engine::RunMark::Make(f.path);
      ASSERT_TRUE(at.Ran());
    }
    ASSERT_TRUE(*other) << (*other).error().Message();
    EXPECT_EQ(f.Marks().size(), 1u);
  }
}


}  // namespace
