// The marks of runs in progress: held while their run lasts, left unheld by
// a run that ended without removing its own, and taken by a later look.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/os.hpp"
#include "engine/ownfiles.hpp"
#include "support/portable.hpp"

#ifndef _WIN32
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

// Ends that cannot be noted keep a mark, one for them all: each says the
// same, and a later look notes them once.
TEST(RunMarks, AnEndThatCannotBeNotedKeepsItsMark) {
  for (int killed : {1, 3}) {
    SCOPED_TRACE(killed);
    Folder f;
    for (int i = 0; i < killed; ++i) ASSERT_TRUE(engine::RunMark::Make(f.path));
    Look look;
    auto found = look.At(f.path, engine::Fail(engine::Errorf("disk full")));
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().Message(), "disk full");
    EXPECT_EQ(f.Marks().size(), 1u);
    // Kept unheld: to another look it is a run that ended.
    found = look.At(f.path);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_TRUE(f.Marks().empty());
    EXPECT_EQ(look.noted, 2);
  }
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

TEST(RunMarks, AMarkThatCannotBeMadeHeldOrPutOnTheDiskLeavesNothing) {
  struct Case {
    std::string name;
    std::string folder;                         // where it is made, under the test's
    std::function<void(const Folder&)> before;  // sets the fault up
    std::function<void()> after;                // undoes it
    std::string error;                          // the start of the error, after the folder
  };
  std::vector<Case> cases = {
      {"no folder", "/none", [](const Folder&) {}, [] {}, "lock {}/none/.newrun-"},
  };
#ifndef _WIN32
  // A file system without locks: no look could ever take the new mark away.
  static engine::detail::LockFn old_lock;
  cases.push_back({"no locks", "",
                   [](const Folder&) { old_lock = engine::detail::SetLockForTest(testing_support::FailsWith<ENOLCK>); },
                   [] { engine::detail::SetLockForTest(old_lock); }, "lock {}/.newrun-"});
  // Windows flushes the file's data (FlushFileBuffers) and has no folder to
  // sync; these go through the POSIX form's hooks.
  static engine::detail::SyncFn old;
  cases.push_back({"its data not synced", "",
                   [](const Folder&) { old = engine::detail::SetFileSyncForTest(testing_support::FailsWith<EIO>); },
                   [] { engine::detail::SetFileSyncForTest(old); }, "sync {}/.run-"});
  cases.push_back({"its name not synced", "",
                   [](const Folder&) { old = engine::detail::SetFolderSyncForTest(testing_support::FailsWith<EIO>); },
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

// Another copy's look stepping in anywhere while this one makes its mark
// (a copy stopped there, a debugger): it never takes the new mark for a run
// that ended, and the run is marked all the same. A look that found the
// new name before its lock takes it for what a killed copy left, and
// removes it: the mark is made again under another name.
TEST(RunMarks, ALookWhileAMarkIsMadeNeverTakesIt) {
  struct Case {
    std::string name;
    std::string step;  // of the make's, on its new name
    bool holds;        // the look holds the new name then, and removes it after; else it looks whole
  };
  for (const Case& c : {Case{"before its lock", "opened", false}, Case{"held by a look before its lock", "opened", true},
                        Case{"before its rename", "held", false}}) {
    SCOPED_TRACE(c.name);
    Folder f;
    Look look;
    std::unique_ptr<engine::ownfiles::FileLock> looking;
    AtStep at(c.step, f.path + "/.newrun-", [&](const std::string& path) {
      if (c.holds) {
        looking = std::make_unique<engine::ownfiles::FileLock>(
            path, engine::ownfiles::FileLock::Mode::AloneIfFree, "run", engine::ownfiles::FileLock::Open::Existing);
        EXPECT_TRUE(looking->Held());
        return;
      }
      auto found = look.At(f.path);
      EXPECT_TRUE(found) << found.error().Message();
    });
    auto mark = engine::RunMark::Make(f.path);
    ASSERT_TRUE(at.Ran());
    if (looking) {
      EXPECT_TRUE(looking->Remove());
    }
    EXPECT_EQ(look.noted, 0);
    ASSERT_TRUE(mark) << mark.error().Message();
    EXPECT_EQ(f.Entries(), std::vector<std::string>{fs::path(mark->Path()).filename().string()});
    // It is held: a later look takes it for a run that goes on.
    auto found = look.At(f.path);
    ASSERT_TRUE(found) << found.error().Message();
    EXPECT_FALSE(*found);
    EXPECT_EQ(f.Marks().size(), 1u);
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
  const auto old = engine::detail::SetFolderSyncForTest(testing_support::FailsWith<EIO>);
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


// A look holding the ended runs it found (a preface asking about them): to
// every other look they are runs going on; let go, they stay; taken, they go.
TEST(RunMarks, EndedRunsHeldAreRunsGoingOnToEveryOtherLook) {
  Folder f;
  for (int kill = 0; kill < 2; ++kill) ASSERT_TRUE(engine::RunMark::Make(f.path));
  Look look;
  {
    auto held = engine::EndedRuns::Hold(f.path);
    EXPECT_FALSE(held.Empty());
    auto found = look.At(f.path);
    ASSERT_TRUE(found) << found.error().Message();
    EXPECT_FALSE(*found);
    EXPECT_TRUE(engine::EndedRuns::Hold(f.path).Empty());
  }
  EXPECT_EQ(f.Marks().size(), 2u);
  auto held = engine::EndedRuns::Hold(f.path);
  held.Take();
  EXPECT_TRUE(f.Entries().empty());
  EXPECT_TRUE(engine::EndedRuns::Hold(f.path + "/none").Empty());
  EXPECT_EQ(look.noted, 0);
}

#ifndef _WIN32
// The body of a test run in a child of its own (a limit or a user of its
// own there): its exit code says what failed, its standard error how.
template <class Body>
void InAChild(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const int code = body();
        std::fflush(nullptr);
        std::_Exit(code);
      },
      testing::ExitedWithCode(0), "");
}

// Thousands of marks that runs killed one after another left, past the
// limit on open files: one look takes them all, and notes them once.
TEST(RunMarks, ALookTakesEveryStaleMarkWithinTheOpenFileLimit) {
  InAChild([] {
    Folder f;
    constexpr int kMarks = 200;
    for (int i = 0; i < kMarks; ++i) {
      std::FILE* made = std::fopen(fmt::format("{}/.run-{}-abcdef", f.path, i).c_str(), "w");
      if (made == nullptr) return 2;
      std::fclose(made);
    }
    // Room for a few dozen more files than are open now: far fewer than the
    // marks.
    int highest = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) highest = std::max(highest, std::atoi(e.path().filename().c_str()));
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(highest + 1 + 48);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    Look look;
    auto found = look.At(f.path);
    if (!found || !*found || look.noted != 1) {
      std::fprintf(stderr, "found %d, noted %d\n", found ? int(*found) : -1, look.noted);
      return 4;
    }
    if (!f.Marks().empty()) {
      std::fprintf(stderr, "%zu marks left\n", f.Marks().size());
      return 5;
    }
    return 0;
  });
}

// The marks of another user's run (one under sudo): held through a read-only
// open, and taken, where this user may read them; named once in the log
// where it may not. Here they are this user's own files barred to it (0444,
// 0000); as root the child first gives up the capabilities that let it past
// a file's mode.
TEST(RunMarks, AnotherUsersMarkIsTakenWhereItMayBeRead) {
  InAChild([] {
    if (geteuid() == 0) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct none[2]{};
      if (syscall(SYS_capset, &header, none) != 0) return 2;
    }
    Folder readable, barred;
    auto leave = [](const Folder& f, mode_t mode) {
      const std::string path = f.path + "/.run-1-abcdef";
      std::ofstream(path) << "";
      fs::permissions(path, fs::perms(mode));
      return path;
    };
    leave(readable, 0444);
    const std::string barred_mark = leave(barred, 0000);
    testing::internal::CaptureStdout();
    Look look;
    auto taken = look.At(readable.path);
    auto left = look.At(barred.path);
    auto again = look.At(barred.path);
    const std::string logged = testing::internal::GetCapturedStdout();
    if (!taken || !*taken || look.noted != 1 || !readable.Marks().empty()) {
      std::fprintf(stderr, "readable: %s, noted %d\n", taken ? (*taken ? "taken" : "none") : taken.error().Message().c_str(),
                   look.noted);
      return 3;
    }
    if (!left || *left || !again || *again || barred.Marks().size() != 1) return 4;
    const std::string named = "the run mark " + barred_mark + " cannot be held here (Permission denied): it is left alone";
    const auto at = logged.find(named);
    if (at == std::string::npos || logged.find(named, at + 1) != std::string::npos) {
      std::fprintf(stderr, "log: %s\n", logged.c_str());
      return 5;
    }
    return 0;
  });
}
#endif

// A file held alone by one copy (the abnormal-end marker while a preface
// asks about it): no other holds it meanwhile; one that goes as it is held
// is missing to a look, and made again by a write.
TEST(FileHolds, OneCopyHoldsTheFileAtATime) {
  Folder f;
  const std::string path = f.path + "/marker";
  auto missing = engine::FileHold::Take(path, false);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist)) << missing.error().Message();
  EXPECT_FALSE(fs::exists(path));
  {
    auto writer = engine::FileHold::Take(path, true);
    ASSERT_TRUE(writer) << writer.error().Message();
    ASSERT_TRUE(writer->Rewrite("a longer text"));
    ASSERT_TRUE(writer->Rewrite("short"));
    for (bool make : {false, true}) {
      auto other = engine::FileHold::Take(path, make);
      ASSERT_FALSE(other);
      EXPECT_TRUE(other.error().Is(engine::ErrorKind::Busy));
      EXPECT_EQ(other.error().Message(), "lock " + path + ": another copy of the game holds it");
    }
  }
  EXPECT_EQ(testing_support::ReadFile(path), "short");
  auto asker = engine::FileHold::Take(path, false);
  ASSERT_TRUE(asker) << asker.error().Message();
  ASSERT_TRUE(asker->Remove());
  EXPECT_EQ(asker->Path(), "");
  EXPECT_FALSE(fs::exists(path));

  // Its holder removes it between another's open and its lock.
  for (bool make : {false, true}) {
    SCOPED_TRACE(make);
    std::ofstream(path, std::ios::binary) << "there";
    AtStep at("opened", path, [](const std::string& p) { testing_support::RemoveOpenFile(fs::path(p)); });
    auto late = engine::FileHold::Take(path, make);
    ASSERT_TRUE(at.Ran());
    if (make) {
      ASSERT_TRUE(late) << late.error().Message();
      ASSERT_TRUE(late->Rewrite("made again"));
      EXPECT_EQ(testing_support::ReadFile(path), "made again");
    } else {
      ASSERT_FALSE(late);
      EXPECT_TRUE(late.error().Is(engine::ErrorKind::NotExist)) << late.error().Message();
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

}  // namespace
