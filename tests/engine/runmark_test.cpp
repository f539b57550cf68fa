// The marks of runs in progress: held while their run lasts, left unheld by
// a run that ended without removing its own, and taken by a later look.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/os.hpp"
#include "support/portable.hpp"

namespace {

namespace fs = std::filesystem;

struct Folder {
  testing_support::TempDir dir{"oriha-runs"};
  std::string path = dir.Str();
  std::vector<std::string> Marks() const {
    std::vector<std::string> marks;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      const std::string name = testing_support::Utf8(e.path().filename());
      if (name.starts_with(".run-")) marks.push_back(name);
    }
    return marks;
  }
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
  std::ofstream(f.dir.Path() / "run-1-abcdef") << "";
  std::ofstream(f.dir.Path() / ".runs") << "";
  Look look;
  auto found = look.At(f.path);
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_FALSE(*found);
  EXPECT_TRUE(fs::is_directory(f.dir.Path() / ".run-1-abcdef"));
  EXPECT_TRUE(fs::exists(f.dir.Path() / "run-1-abcdef"));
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

TEST(RunMarks, AMarkThatCannotBeMadeOrPutOnTheDiskLeavesNothing) {
  struct Case {
    std::string name;
    std::function<void(const Folder&)> before;  // sets the fault up
    std::function<void()> after;                // undoes it
    std::string error;                          // the start of the error, after the folder
  };
  std::vector<Case> cases = {
      {"the runs' lock a folder",
       [](const Folder& f) { fs::create_directory(f.dir.Path() / std::string(engine::kRunsLockName)); }, [] {},
       "lock {}/.runs.lock: not a regular file"},
  };
#ifndef _WIN32
  // Windows flushes the file's data (FlushFileBuffers) and has no folder to
  // sync; these go through the POSIX form's hooks.
  static engine::detail::SyncFn old;
  cases.push_back({"its data not synced", [](const Folder&) { old = engine::detail::SetFileSyncForTest(FailingSync); },
                   [] { engine::detail::SetFileSyncForTest(old); }, "sync {}/.run-"});
  cases.push_back({"its name not synced",
                   [](const Folder&) { old = engine::detail::SetFolderSyncForTest(FailingSync); },
                   [] { engine::detail::SetFolderSyncForTest(old); }, "sync {}: Input/output error"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    c.before(f);
    auto mark = engine::RunMark::Make(f.path);
    c.after();
    ASSERT_FALSE(mark);
    const std::string want = fmt::format(fmt::runtime(c.error), f.path);
    EXPECT_EQ(mark.error().Message().rfind(want, 0), 0u) << mark.error().Message();
    EXPECT_TRUE(f.Marks().empty());
  }
  // A look where the runs' lock cannot be made fails too, touching nothing.
  Folder f;
  { ASSERT_TRUE(engine::RunMark::Make(f.path)); }
  fs::remove(f.dir.Path() / std::string(engine::kRunsLockName));
  fs::create_directory(f.dir.Path() / std::string(engine::kRunsLockName));
  Look look;
  auto found = look.At(f.path);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().Message(), "lock " + f.path + "/.runs.lock: not a regular file");
  EXPECT_EQ(f.Marks().size(), 1u);
  EXPECT_EQ(look.noted, 0);
}

}  // namespace
