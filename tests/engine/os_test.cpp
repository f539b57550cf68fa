#include "engine/os.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dotenv.hpp"
#include "game/util/debug.hpp"
#include "support/portable.hpp"
#include "support/program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::GetEnv;
using testing_support::ScopedEnv;
using testing_support::SetEnv;
using testing_support::UnsetEnv;

struct TempDir {
  testing_support::TempDir dir{"oriha-os"};
  std::string path = dir.Str();
};

TEST(Os, WriteFileAtomicReplacesWhole) {
  TempDir dir;
  const std::string target = dir.path + "/a.json";
  ASSERT_TRUE(engine::WriteFileAtomic(target, "first version, long"));
  ASSERT_TRUE(engine::WriteFileAtomic(target, "second"));
  EXPECT_EQ(testing_support::ReadFile(target), "second");
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir.path)) entries += e.path().filename() != engine::kFolderLockName;
  EXPECT_EQ(entries, 1);  // no temporary file remains
  auto missing_folder = engine::WriteFileAtomic(dir.path + "/no/such/dir/x", "x");
  EXPECT_FALSE(missing_folder);
}

// A caller that merges with what the file holds must tell a write whose
// file is in place, only not yet durable, from one that left the old file.
TEST(Os, AFailedSyncTellsWhetherTheFileWasReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "the syncs are failed through the POSIX form's hooks";
#else
  struct Case {
    std::string name;
    bool folder;    // the folder's sync fails, after the rename; else the file's, before it
    bool replaced;  // what the file holds afterwards is the new text, and the error says so
  };
  const std::vector<Case> cases = {
      {"folder sync", true, true},
      {"file sync", false, false},
  };
  const engine::detail::SyncFn fail = testing_support::FailsWith<EIO>;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.path + "/a.json";
    ASSERT_TRUE(engine::WriteFileAtomic(target, "old"));
    auto old = c.folder ? engine::detail::SetFolderSyncForTest(fail) : engine::detail::SetFileSyncForTest(fail);
    auto r = engine::WriteFileAtomic(target, "new");
    c.folder ? engine::detail::SetFolderSyncForTest(old) : engine::detail::SetFileSyncForTest(old);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message().rfind("sync ", 0), 0u) << r.error().Message();
    EXPECT_EQ(r.error().Is(engine::ErrorKind::NotDurable), c.replaced);
    EXPECT_EQ(testing_support::ReadFile(target), c.replaced ? "new" : "old");
  }
#endif
}

#ifndef _WIN32
// A file system that cannot sync a folder at all (a CIFS share answers
// EINVAL, some others EBADF): every write there goes on, its file in place,
// a run's mark is made and removed, and that is said once a run, naming the
// folder. Any other failed sync of a folder is still a failure.
TEST(Os, AFolderThatCannotBeSyncedHereIsNoFailure) {
  struct Case {
    std::string name;
    int err;
    bool fails;
  };
  static int err = 0;
  for (const Case& c : {Case{"EINVAL", EINVAL, false}, Case{"EBADF", EBADF, false}, Case{"EIO", EIO, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    err = c.err;
    const auto old = engine::detail::SetFolderSyncForTest([](int) {
      errno = err;
      return -1;
    });
    testing::internal::CaptureStdout();
    auto first = engine::WriteFileAtomic(dir.path + "/a.json", "one");
    auto second = engine::WriteFileAtomic(dir.path + "/b.json", "two");
    auto mark = engine::RunMark::Make(dir.path);
    auto removed = mark ? mark->Remove() : engine::Result<void>{};
    const std::string logged = testing::internal::GetCapturedStdout();
    engine::detail::SetFolderSyncForTest(old);
    // In place whatever the sync said.
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), "one");
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/b.json"), "two");
    if (c.fails) {
      ASSERT_FALSE(first);
      EXPECT_TRUE(first.error().Is(engine::ErrorKind::NotDurable));
      EXPECT_EQ(first.error().Message(), "sync " + dir.path + ": Input/output error");
      EXPECT_FALSE(second);
      EXPECT_FALSE(mark);
      EXPECT_EQ(logged.find("cannot be synced"), std::string::npos) << logged;
      continue;
    }
    EXPECT_TRUE(first) << first.error().Message();
    EXPECT_TRUE(second) << second.error().Message();
    ASSERT_TRUE(mark) << mark.error().Message();
    EXPECT_TRUE(removed) << removed.error().Message();
    const std::string named = "the folder " + dir.path + " cannot be synced here (" + std::strerror(c.err) +
                              "): files are written there without that sync\n";
    const auto at = logged.find(named);
    EXPECT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find("cannot be synced", at + named.size()), std::string::npos) << logged;
  }
}
#endif

// What a starting copy of the game finds while another copy writes: the
// write's temporary file in the folder, about to be renamed.
struct InFlight {
  static inline std::string folder;
  static inline bool temp_survived = false;
  static inline bool leftover_survived = false;
  static void StartAnotherCopy(const std::string& temp) {
    engine::RemoveStaleTempFiles(folder);
    temp_survived = fs::exists(temp);
    leftover_survived = fs::exists(folder + "/.b.json.tmp-OLD123");
  }
};

TEST(Os, ACopyStartingWhileAnotherWritesLeavesItsFilesAlone) {
  TempDir dir;
  InFlight::folder = dir.path;
  std::ofstream(dir.path + "/.b.json.tmp-OLD123") << "left by a crash";
  auto old = engine::detail::SetBeforeRenameForTest(InFlight::StartAnotherCopy);
  auto written = engine::WriteFileAtomic(dir.path + "/a.json", "saved");
  engine::detail::SetBeforeRenameForTest(old);
  ASSERT_TRUE(written) << written.error().Message();
  EXPECT_TRUE(InFlight::temp_survived);
  EXPECT_TRUE(InFlight::leftover_survived);
  EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), "saved");
  // With no write going on, the leftover goes.
  engine::RemoveStaleTempFiles(dir.path);
  EXPECT_FALSE(fs::exists(dir.path + "/.b.json.tmp-OLD123"));
  EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), "saved");
}

bool WholeIfMarked(const std::string& name, std::string_view bytes) {
  return name.size() > 5 && name.substr(name.size() - 5) == ".json" && bytes.substr(0, 5) == "whole";
}

TEST(Os, LeftoverOfAMissingFileIsTakenWhenWhole) {
  struct Leftover {
    std::string name, bytes;
    int age;  // hours before now
  };
  struct Case {
    std::string name;
    std::vector<Leftover> leftovers;
    std::string target;  // the file before the cleanup; "" for missing
    engine::LeftoverCheck check;
    std::string want;  // the file after it; "" for missing
  };
  const std::vector<Case> cases = {
      {"missing file, whole leftover", {{".s.json.tmp-aaaaaa", "whole one", 1}}, "", WholeIfMarked, "whole one"},
      {"the file is there", {{".s.json.tmp-aaaaaa", "whole one", 1}}, "current", WholeIfMarked, "current"},
      {"cut short", {{".s.json.tmp-aaaaaa", "who", 1}}, "", WholeIfMarked, ""},
      {"no check given", {{".s.json.tmp-aaaaaa", "whole one", 1}}, "", nullptr, ""},
      {"not a name the check takes", {{".s.txt.tmp-aaaaaa", "whole one", 1}}, "", WholeIfMarked, ""},
      {"larger than a read takes", {{".s.json.tmp-aaaaaa", "whole " + std::string(64, 'x'), 1}}, "", WholeIfMarked, ""},
      {"the newest whole one wins",
       {{".s.json.tmp-aaaaaa", "whole old", 3}, {".s.json.tmp-bbbbbb", "whole new", 1}, {".s.json.tmp-cccccc", "cut", 0}},
       "",
       WholeIfMarked,
       "whole new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.path + "/" + c.leftovers[0].name.substr(1, c.leftovers[0].name.find(".tmp-") - 1);
    if (!c.target.empty()) std::ofstream(target, std::ios::binary) << c.target;
    for (const Leftover& l : c.leftovers) {
      const std::string path = dir.path + "/" + l.name;
      std::ofstream(path, std::ios::binary) << l.bytes;
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(l.age));
    }
    engine::RemoveStaleTempFiles(dir.path, c.check, 32);
    EXPECT_EQ(fs::exists(target) ? testing_support::ReadFile(target) : std::string(), c.want);
    for (const Leftover& l : c.leftovers) EXPECT_FALSE(fs::exists(dir.path + "/" + l.name)) << l.name;
  }
}

// Writes killed just before their rename, as a crash or a power cut leaves
// them: each leaves its temporary file, named as the game names it.
struct KilledWrite {
  struct Killed {};
  static inline std::string temp;
  static void Kill(const std::string& t) {
    temp = t;
    throw Killed{};
  }
  // The leftover the write of bytes to path leaves.
  static std::string Leave(const std::string& path, std::string_view bytes) {
    auto old = engine::detail::SetBeforeRenameForTest(Kill);
    try {
      (void)engine::WriteFileAtomic(path, bytes);
      ADD_FAILURE() << "the write was not stopped";
    } catch (const Killed&) {
    }
    engine::detail::SetBeforeRenameForTest(old);
    return temp;
  }
};

TEST(Os, LeftoversAreTakenInTheOrderTheirWritesBegan) {
  struct Planted {
    std::string name, bytes;
    int hours;  // its file time from now
  };
  struct Case {
    std::string name;
    // A leftover already there before the writes; "" for none.
    Planted planted;
    // Leftovers in the order their writes ran, each with its file time in
    // hours from now.
    std::vector<std::pair<std::string, int>> writes;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"equal file times", {}, {{"whole 1", 0}, {"whole 2", 0}, {"whole 3", 0}}, "whole 3"},
      {"the clock set back between them", {}, {{"whole 1", 5}, {"whole 2", 0}}, "whole 2"},
      {"one of the older naming, newer by its time", {".s.json.tmp-zzzzzz", "whole old", 1}, {{"whole 1", -1}}, "whole 1"},
      // The count goes on past the leftover's, whatever its number of digits.
      {"after 18 digits", {".s.json.tmp-999999999999999999-zzzzzz", "whole old", 1}, {{"whole 1", -1}}, "whole 1"},
      {"after 19 digits", {".s.json.tmp-9999999999999999999-zzzzzz", "whole old", 1}, {{"whole 1", -1}}, "whole 1"},
      // At the count's top it stays there: the file time tells them apart.
      {"at the top", {".s.json.tmp-18446744073709551615-zzzzzz", "whole old", -1}, {{"whole 1", 0}}, "whole 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.path + "/s.json";
    std::set<std::string> leftovers;
    if (!c.planted.name.empty()) {
      const std::string left = dir.path + "/" + c.planted.name;
      std::ofstream(left, std::ios::binary) << c.planted.bytes;
      fs::last_write_time(left, fs::file_time_type::clock::now() + std::chrono::hours(c.planted.hours));
      leftovers.insert(left);
    }
    for (const auto& [bytes, hours] : c.writes) {
      const std::string left = KilledWrite::Leave(target, bytes);
      ASSERT_TRUE(fs::exists(left));
      leftovers.insert(left);
      fs::last_write_time(left, fs::file_time_type::clock::now() + std::chrono::hours(hours));
    }
    ASSERT_EQ(leftovers.size(), c.writes.size() + (c.planted.name.empty() ? 0 : 1));  // every write had its own file
    ASSERT_FALSE(fs::exists(target));
    engine::RemoveStaleTempFiles(dir.path, WholeIfMarked, 32);
    EXPECT_EQ(fs::exists(target) ? testing_support::ReadFile(target) : std::string(), c.want);
    for (const std::string& l : leftovers) EXPECT_FALSE(fs::exists(l)) << l;
  }
}

// The entries of a folder but its lock, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename() != engine::kFolderLockName) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Os, OnlyNamesTheWriterMakesAreTakenForLeftovers) {
  // Each name alone in a folder whose file it would be is missing: a
  // leftover becomes that file, anything else stays as it is.
  struct Case {
    std::string name;
    std::optional<std::string> target;  // the file it is a leftover of
  };
  const std::vector<Case> cases = {
      {".s.json.tmp-aB3xY9", "s.json"},  // before the count was kept
      {".s.json.tmp-1-aB3xY9", "s.json"},
      {".s.json.tmp-000000", "s.json"},
      {".a.tmp-7-abcdef", "a"},
      {".s.json.tmp-999999999999999999-abcdef", "s.json"},
      {".s.json.tmp-1000000000000000000-abcdef", "s.json"},
      {".s.json.tmp-18446744073709551615-abcdef", "s.json"},
      {".s.json.tmp-18446744073709551616-abcdef", std::nullopt},  // past the count's top
      {".s.json.tmp-99999999999999999999-abcdef", std::nullopt},
      {".s.json.tmp-0-abcdef", std::nullopt},
      {".s.json.tmp-01-abcdef", std::nullopt},
      {".s.json.tmp--abcdef", std::nullopt},
      {".s.json.tmp-1-abcde", std::nullopt},
      {".s.json.tmp-abcde", std::nullopt},
      {".s.json.tmp-ab_def", std::nullopt},
      {".s.json.tmp-1_abcdef", std::nullopt},
      {"s.json.tmp-abcdef", std::nullopt},
      {".tmp-1-abcdef", std::nullopt},  // no name at all
      {".tmp-abcdef", std::nullopt},
      {"..tmp-abcdef", std::nullopt},
      {"...tmp-1-abcdef", std::nullopt},  // the folder itself
      {"....tmp-abcdef", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::ofstream(dir.path + "/" + c.name, std::ios::binary) << "whole";
    engine::RemoveStaleTempFiles(dir.path, [](const std::string&, std::string_view) { return true; }, 32);
    if (c.target) {
      EXPECT_EQ(Entries(dir.path), std::vector<std::string>{*c.target});
      EXPECT_EQ(testing_support::ReadFile(dir.path + "/" + *c.target), "whole");
    } else {
      EXPECT_EQ(Entries(dir.path), std::vector<std::string>{c.name});
    }
  }
}

#ifndef _WIN32
// What reached the disk, in order, while a leftover was put in place.
struct Syncs {
  static inline std::string leftover, target;
  static inline std::vector<std::string> seen;
  static std::string TargetState() { return fs::exists(target) ? "target there" : "target missing"; }
  static int File(int fd) {
    struct stat open_file{}, named{};
    const bool is_leftover = fstat(fd, &open_file) == 0 && stat(leftover.c_str(), &named) == 0 &&
                             open_file.st_ino == named.st_ino && open_file.st_dev == named.st_dev;
    seen.push_back(std::string(is_leftover ? "leftover's data" : "other data") + ", " + TargetState());
    return fsync(fd);
  }
  static int Folder(int fd) {
    seen.push_back("folder, " + TargetState());
    return fsync(fd);
  }
};
#endif

TEST(Os, ATakenLeftoverReachesTheDiskBeforeItsName) {
#ifdef _WIN32
  GTEST_SKIP() << "the syncs are watched through the POSIX form's hooks; on Windows the leftover is flushed "
                  "(FlushFileBuffers) before its move";
#else
  TempDir dir;
  Syncs::target = dir.path + "/s.json";
  Syncs::leftover = KilledWrite::Leave(Syncs::target, "whole one");
  Syncs::seen.clear();
  auto old_file = engine::detail::SetFileSyncForTest(Syncs::File);
  auto old_folder = engine::detail::SetFolderSyncForTest(Syncs::Folder);
  engine::RemoveStaleTempFiles(dir.path, WholeIfMarked, 32);
  engine::detail::SetFileSyncForTest(old_file);
  engine::detail::SetFolderSyncForTest(old_folder);
  EXPECT_EQ(testing_support::ReadFile(Syncs::target), "whole one");
  EXPECT_EQ(Syncs::seen, (std::vector<std::string>{"leftover's data, target missing", "folder, target there"}));
#endif
}

TEST(Os, ALeftoverWhoseSyncFailsStaysForALaterStart) {
#ifdef _WIN32
  GTEST_SKIP() << "the sync is failed through the POSIX form's hook";
#else
  TempDir dir;
  const std::string target = dir.path + "/s.json";
  const std::string left = KilledWrite::Leave(target, "whole one");
  auto old = engine::detail::SetFileSyncForTest(testing_support::FailsWith<EIO>);
  engine::RemoveStaleTempFiles(dir.path, WholeIfMarked, 32);
  engine::detail::SetFileSyncForTest(old);
  // Named, its data might not outlast a power cut: the file stays missing.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(testing_support::ReadFile(left), "whole one");
  engine::RemoveStaleTempFiles(dir.path, WholeIfMarked, 32);
  EXPECT_EQ(testing_support::ReadFile(target), "whole one");
#endif
}

// Another copy's start-up cleanup holding the folder alone: the cleanup's
// own check stands for that copy and keeps the folder while this copy (a
// thread with a lock handle of its own) saves there. A copy stopped then (a
// debugger, Ctrl-Z) keeps it for good; a running one lets go in moments.
struct HeldFolder {
  static inline std::string folder;
  static inline bool lets_go = false;  // once the write waits for it
  static inline bool retried = false;  // the write's own
  static inline std::promise<void> waiting, over;
  static inline std::future<engine::Result<void>> saving;
  static inline bool answered = false;  // the write ended, or waited, while the folder was held
  static void Retry() {
    if (!lets_go || retried) return;
    retried = true;
    waiting.set_value();
    over.get_future().wait();
  }
  static bool Hold(const std::string&, std::string_view) {
    saving = std::async(std::launch::async, [] { return engine::WriteFileAtomic(folder + "/a.json", "new"); });
    // Far longer than the write's own wait, which is about a second.
    constexpr auto kDeadline = std::chrono::seconds(60);
    answered = lets_go ? waiting.get_future().wait_for(kDeadline) == std::future_status::ready
                       : saving.wait_for(kDeadline) == std::future_status::ready;
    return false;
  }
};

TEST(Os, AWriteWaitsAWhileForAFolderAnotherCopyHolds) {
  struct Case {
    std::string name;
    bool lets_go;
    std::string want;  // a.json afterwards
  };
  const std::vector<Case> cases = {
      {"held for good: the write fails and the file stays", false, "old"},
      {"let go: the write goes through", true, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    HeldFolder::folder = dir.path;
    HeldFolder::lets_go = c.lets_go;
    HeldFolder::retried = false;
    HeldFolder::waiting = {};
    HeldFolder::over = {};
    std::ofstream(dir.path + "/a.json", std::ios::binary) << "old";
    std::ofstream(dir.path + "/.b.json.tmp-aaaaaa", std::ios::binary) << "whole";
    auto old = engine::detail::SetLockRetryForTest(HeldFolder::Retry);
    engine::RemoveStaleTempFiles(dir.path, HeldFolder::Hold, 32);
    HeldFolder::over.set_value();
    auto written = HeldFolder::saving.get();  // a write that waited for ever ends once the folder is free
    engine::detail::SetLockRetryForTest(old);
    EXPECT_TRUE(HeldFolder::answered) << "the write neither ended nor waited while the folder was held";
    EXPECT_EQ(bool(written), c.lets_go) << (written ? std::string() : written.error().Message());
    if (!written) {
      EXPECT_EQ(written.error().Message().rfind("lock " + dir.path + "/.lock: another copy of the game", 0), 0u)
          << written.error().Message();
    }
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), c.want);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".lock", "a.json"}));  // no temporary file stayed
  }
}

// A clock that moves only on the write's retries, by kStep each.
struct LockClock {
  static constexpr auto kStep = std::chrono::milliseconds(50);
  static inline std::chrono::steady_clock::time_point now{};
  static inline int retries = 0;
  static std::chrono::steady_clock::time_point Now() { return now; }
  static void Retry() {
    ++retries;
    now += kStep;
  }
  static inline engine::Result<void> written;
  static bool WriteWhileHeld(const std::string&, std::string_view) {
    written = engine::WriteFileAtomic(HeldFolder::folder + "/a.json", "new");
    return false;
  }
};

TEST(Os, AWriteWaitsOneSecondForAHeldFolder) {
  TempDir dir;
  HeldFolder::folder = dir.path;
  std::ofstream(dir.path + "/a.json", std::ios::binary) << "old";
  std::ofstream(dir.path + "/.b.json.tmp-aaaaaa", std::ios::binary) << "whole";
  LockClock::retries = 0;
  auto old_clock = engine::detail::SetLockClockForTest(LockClock::Now);
  auto old_retry = engine::detail::SetLockRetryForTest(LockClock::Retry);
  engine::RemoveStaleTempFiles(dir.path, LockClock::WriteWhileHeld, 32);
  engine::detail::SetLockClockForTest(old_clock);
  engine::detail::SetLockRetryForTest(old_retry);
  ASSERT_FALSE(LockClock::written);
  EXPECT_EQ(LockClock::retries, 20);  // one second, in steps of 50 ms
  EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), "old");
}

TEST(Os, ALockThatCannotBeMadeStopsWritesButNotRecovery) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;  // puts it in the lock's place
    std::string why;                            // the write's error, after the lock's path
  };
  std::vector<Case> cases = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
  };
#ifndef _WIN32
  // Links need privileges on Windows, which has no pipes in folders.
  cases.push_back({"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); },
                   "a link is in its place (not followed)"});
  cases.push_back({"link to a file", [](const fs::path& p) {
                     std::ofstream(p.parent_path() / "elsewhere") << "";
                     fs::create_symlink(p.parent_path() / "elsewhere", p);
                   },
                   "a link is in its place (not followed)"});
  cases.push_back({"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string lock = dir.path + "/" + std::string(engine::kFolderLockName);
    c.make(lock);
    std::ofstream(dir.path + "/a.json", std::ios::binary) << "old";
    auto written = engine::WriteFileAtomic(dir.path + "/a.json", "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().Message(), "lock " + lock + ": " + c.why);
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), "old");
    // A change of one file, whose own lock is in the same state, fails alike
    // before it reads: unlocked, it would undo what another copy changed.
    fs::remove(lock);
    const std::string own = dir.path + "/.a.json.lock";
    c.make(own);
    bool changed = false;
    auto change = engine::ChangeFileLocked(dir.path + "/a.json", 64, [&](const std::optional<std::string>&) {
      changed = true;
      return engine::Result<std::string>("new");
    });
    ASSERT_FALSE(change);
    EXPECT_EQ(change.error().Message(), "lock " + own + ": " + c.why);
    EXPECT_FALSE(changed);
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), "old");
    c.make(lock);

    // A lost file and a file that is there, each with a whole leftover: the
    // lost one comes back, the other's might be a write's own and stays.
    std::ofstream(dir.path + "/.a.json.tmp-aaaaaa", std::ios::binary) << "whole a";
    std::ofstream(dir.path + "/.s.json.tmp-bbbbbb", std::ios::binary) << "whole s";
    testing::internal::CaptureStdout();
    engine::RemoveStaleTempFiles(dir.path, WholeIfMarked, 32);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("leftovers of interrupted writes kept: lock " + lock + ": " + c.why + "\n"),
              std::string::npos)
        << logged;
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/s.json"), "whole s");
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/.a.json.tmp-aaaaaa"), "whole a");
    EXPECT_EQ(testing_support::ReadFile(dir.path + "/a.json"), "old");
  }
}

TEST(Os, FilesWrittenInPlaceAreOnlyRegularFiles) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&, const fs::path& outside)> make;
    std::string why;  // "" when it opens
  };
  std::vector<Case> cases = {
      {"missing", [](const fs::path&, const fs::path&) {}, ""},
      {"a file", [](const fs::path& p, const fs::path&) { std::ofstream(p, std::ios::binary) << "0123456789"; }, ""},
      {"folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }, "not a regular file"},
  };
#ifndef _WIN32
  cases.push_back({"link to a file", [](const fs::path& p, const fs::path& outside) { fs::create_symlink(outside, p); },
                   "a link is in its place (not followed)"});
  cases.push_back({"dangling link",
                   [](const fs::path& p, const fs::path& outside) {
                     fs::remove(outside);
                     fs::create_symlink(outside, p);
                   },
                   "a link is in its place (not followed)"});
  cases.push_back({"pipe", [](const fs::path& p, const fs::path&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                   "not a regular file"});
  cases.push_back({"device", [](const fs::path&, const fs::path&) {}, "not a regular file"});
#else
  // The Windows form's own refusal of a device, which its name reaches in
  // any folder (links: see WindowsLinksInAFilesPlaceAreRefused).
  cases.push_back({"device", [](const fs::path&, const fs::path&) {}, "not a regular file"});
#endif
  const std::vector<std::pair<std::string, engine::Result<std::FILE*> (*)(const std::string&)>> opens = {
      {"rewrite", engine::OpenForRewrite}, {"append", engine::OpenForAppend}};
  for (const auto& [open_name, open] : opens) {
    for (const Case& c : cases) {
      SCOPED_TRACE(open_name + ": " + c.name);
      TempDir dir;
      const fs::path outside = fs::path(dir.path) / "outside.txt";
      std::ofstream(outside, std::ios::binary) << "keep";
      const std::string path = c.name != "device" ? dir.path + "/f" : testing_support::kWindows ? dir.path + "/NUL" : "/dev/null";
      c.make(path, outside);
      std::error_code kind_ec;
      const auto kind = fs::symlink_status(path, kind_ec).type();
      const bool outside_there = fs::exists(outside);
#ifndef _WIN32
      // Made with 0666 before the umask: with none, 0666 itself.
      const mode_t mask = umask(0);
#endif
      auto f = testing_support::RunWithoutHanging([&, open = open] { return open(path); }, path);
#ifndef _WIN32
      umask(mask);
      if (c.name == "missing") {
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666));
      }
#endif
      EXPECT_EQ(fs::exists(outside), outside_there);  // a link's target is not made
      if (outside_there) {
        EXPECT_EQ(testing_support::ReadFile(outside.string()), "keep");
      }
      if (!c.why.empty()) {
        ASSERT_FALSE(f);
        EXPECT_EQ(f.error().Message(), "open " + path + ": " + c.why);
        EXPECT_EQ(fs::symlink_status(path, kind_ec).type(), kind);  // left as it was
        continue;
      }
      ASSERT_TRUE(f) << f.error().Message();
      EXPECT_GE(std::fputs("new", *f), 0);
      EXPECT_EQ(std::fclose(*f), 0);
      EXPECT_EQ(testing_support::ReadFile(path), c.name == "missing" || open_name == "rewrite" ? "new" : "0123456789new");
    }
  }
}

#ifdef _WIN32
// The Windows form opens a link (a reparse point) as itself and refuses it,
// for a file written in place and for a lock file alike.
TEST(Os, WindowsLinksInAFilesPlaceAreRefused) {
  TempDir probe;
  std::ofstream(probe.path + "/target") << "";
  if (!testing_support::MakeFileLink(probe.path + "/target", probe.path + "/link")) {
    GTEST_SKIP() << "no link can be made here (Wine says it made one where there is none)";
  }
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    TempDir dir;
    const std::string outside = dir.path + "/outside.txt";
    std::ofstream(outside, std::ios::binary) << "keep";
    const std::string f = dir.path + "/f";
    const std::string lock = dir.path + "/" + std::string(engine::kFolderLockName);
    ASSERT_TRUE(testing_support::MakeFileLink(outside, f));
    ASSERT_TRUE(testing_support::MakeFileLink(outside, lock));
    if (dangling) fs::remove(outside);
    for (auto open : {engine::OpenForRewrite, engine::OpenForAppend}) {
      auto opened = open(f);
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().Message(), "open " + f + ": a link is in its place (not followed)");
    }
    auto written = engine::WriteFileAtomic(dir.path + "/a.json", "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().Message(), "lock " + lock + ": a link is in its place (not followed)");
    EXPECT_EQ(fs::exists(outside), !dangling);
    if (!dangling) {
      EXPECT_EQ(testing_support::ReadFile(outside), "keep");
    }
  }
}
#endif

// Two copies of the game changing one file: the second reads it while the
// first holds it (a thread with a lock handle of its own stands for that
// copy). A running first copy lets go in moments and the second then reads
// what it wrote; a stopped one keeps it, and the second gives up.
struct TakingTurns {
  static inline std::string path;
  static inline bool lets_go = false;
  static inline bool retried = false;
  static inline std::promise<void> second_waits, first_done;
  static inline std::atomic<bool> told{false};
  static void Tell() {
    if (!told.exchange(true)) second_waits.set_value();
  }
  // The second copy's wait for the lock.
  static void Retry() {
    Tell();
    if (!lets_go || retried) return;
    retried = true;
    first_done.get_future().wait();
  }
  // Both copies add one to the count the file holds.
  static engine::Result<std::string> AddOne(const std::optional<std::string>& current) {
    return std::to_string(std::stoi(current.value_or("0")) + 1);
  }
};

TEST(Os, ChangesOfOneFileTakeTurns) {
  struct Case {
    std::string name;
    bool lets_go;
    std::string want;  // the count afterwards
  };
  const std::vector<Case> cases = {
      {"let go: the second change reads the first's", true, "2"},
      {"held for good: the second change fails", false, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TakingTurns::path = dir.path + "/count";
    TakingTurns::lets_go = c.lets_go;
    TakingTurns::retried = false;
    TakingTurns::second_waits = {};
    TakingTurns::first_done = {};
    TakingTurns::told = false;
    auto old = engine::detail::SetLockRetryForTest(TakingTurns::Retry);
    std::future<engine::Result<void>> second;
    auto first = engine::ChangeFileLocked(TakingTurns::path, 64, [&](const std::optional<std::string>& current) {
      EXPECT_FALSE(current.has_value());  // no file yet
      second = std::async(std::launch::async, [] {
        auto r = engine::ChangeFileLocked(TakingTurns::path, 64, TakingTurns::AddOne);
        TakingTurns::Tell();  // also when it never had to wait
        return r;
      });
      const bool stopped = !c.lets_go;
      // A stopped copy holds on until the second has given up.
      auto until = stopped ? std::shared_future<void>(std::async(std::launch::async, [&] { second.wait(); }))
                           : TakingTurns::second_waits.get_future().share();
      EXPECT_EQ(until.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the second change never came";
      return TakingTurns::AddOne(current);
    });
    TakingTurns::first_done.set_value();
    auto later = second.get();
    engine::detail::SetLockRetryForTest(old);
    ASSERT_TRUE(first) << first.error().Message();
    EXPECT_EQ(bool(later), c.lets_go) << (later ? std::string() : later.error().Message());
    if (!later) {
      EXPECT_EQ(later.error().Message().rfind("lock " + dir.path + "/.count.lock: another copy of the game", 0), 0u)
          << later.error().Message();
    }
    EXPECT_EQ(testing_support::ReadFile(TakingTurns::path), c.want);
  }
}

TEST(Os, AChangeThatFailsLeavesTheFile) {
  TempDir dir;
  const std::string path = dir.path + "/a.json";
  std::ofstream(path, std::ios::binary) << "old";
  auto refused = engine::ChangeFileLocked(path, 64, [](const std::optional<std::string>& current) -> engine::Result<std::string> {
    EXPECT_EQ(current, std::optional<std::string>("old"));
    return engine::Fail(engine::Errorf("no"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "no");
  EXPECT_EQ(testing_support::ReadFile(path), "old");
  // One that cannot be read is not handed on.
  fs::remove(path);
  fs::create_directories(path);
  bool called = false;
  auto unread = engine::ChangeFileLocked(path, 64, [&](const std::optional<std::string>&) -> engine::Result<std::string> {
    called = true;
    return std::string("new");
  });
  EXPECT_FALSE(unread);
  EXPECT_FALSE(called);
  EXPECT_TRUE(fs::is_directory(path));
}

TEST(Os, UserConfigBaseDir) {
  // Each system's variables; a relative value is no usable folder on either.
  struct Case {
    const char* name;
    std::optional<std::string> main, fallback;  // XDG_CONFIG_HOME and HOME; APPDATA alone on Windows
    std::optional<std::string> want;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"absolute", "C:\\Users\\p\\AppData\\Roaming", std::nullopt, "C:\\Users\\p\\AppData\\Roaming"},
      {"relative", "AppData\\Roaming", std::nullopt, std::nullopt},
      {"drive-relative", "C:AppData", std::nullopt, std::nullopt},
      {"unset", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv appdata("APPDATA", c.main);
    EXPECT_EQ(engine::UserConfigBaseDir(), c.want) << c.name;
  }
#else
  const Case cases[] = {
      {"absolute", "/cfg", "/home/p", "/cfg"},
      {"empty falls back to HOME", "", "/home/p", "/home/p/.config"},
      {"unset falls back to HOME", std::nullopt, "/home/p", "/home/p/.config"},
      {"relative", "relative/dir", "/home/p", std::nullopt},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.main);
    ScopedEnv home("HOME", c.fallback);
    EXPECT_EQ(engine::UserConfigBaseDir(), c.want) << c.name;
  }
#endif
}

TEST(Os, SharedLibraryNeedsAnAbsolutePath) {
  // A bare name would go through the system's search order (the working
  // folder among others): refused even for a library that is there.
#ifdef _WIN32
  EXPECT_FALSE(engine::OpenSharedLibrary("kernel32.dll"));
  EXPECT_FALSE(engine::OpenSharedLibrary("system32\\kernel32.dll"));
  EXPECT_FALSE(engine::OpenSharedLibrary("\\Windows\\system32\\kernel32.dll"));  // drive-relative
  auto windows = GetEnv("SystemRoot");
  ASSERT_TRUE(windows);
  EXPECT_TRUE(engine::OpenSharedLibrary(*windows + "\\system32\\kernel32.dll"));
#else
  EXPECT_FALSE(engine::OpenSharedLibrary("libc.so.6"));
#endif
  auto dir = engine::ExecutableDir();
  ASSERT_TRUE(dir);
  EXPECT_TRUE(fs::is_directory(*dir));
  EXPECT_FALSE(engine::OpenSharedLibrary(*dir + "/libsteam_api.so"));
#ifndef _WIN32
  // A pipe in the library's place is refused before the loader would wait on it.
  TempDir tmp;
  const std::string pipe = tmp.path + "/libsteam_api.so";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto lib = testing_support::RunWithoutHanging([&] { return engine::OpenSharedLibrary(pipe); }, pipe);
  ASSERT_FALSE(lib);
  EXPECT_EQ(lib.error().Message(), "failed to load " + pipe + ": not a regular file");
#endif
}

TEST(DotEnv, Parse) {
  auto vars = engine::ParseEnvFile(
      "# comment\n\nDEBUG=1\nexport INITIAL = day_7p \nQUOTED=\"a \\\"b\\\"\\nc\"\nSINGLE='x # y'\nTRAIL=v # note\nEMPTY=\r\n");
  ASSERT_TRUE(vars) << vars.error().Message();
  EXPECT_EQ(*vars, (std::map<std::string, std::string>{
                       {"DEBUG", "1"}, {"INITIAL", "day_7p"}, {"QUOTED", "a \"b\"\nc"}, {"SINGLE", "x # y"}, {"TRAIL", "v"}, {"EMPTY", ""}}));
  EXPECT_FALSE(engine::ParseEnvFile("JUSTANAME\n"));
  EXPECT_FALSE(engine::ParseEnvFile("A=\"open\n"));
}

TEST(DotEnv, SetVariablesWin) {
  TempDir dir;
  const std::string path = dir.path + "/.env";
  std::ofstream(path) << "ORIHA_TEST_A=from_file\nORIHA_TEST_B=from_file\n";
  ScopedEnv a("ORIHA_TEST_A", "from_env");
  ScopedEnv b("ORIHA_TEST_B", std::nullopt);
  ASSERT_TRUE(engine::LoadEnvFile(path, {"ORIHA_TEST_A", "ORIHA_TEST_B"}));
  EXPECT_EQ(GetEnv("ORIHA_TEST_A"), "from_env");
  EXPECT_EQ(GetEnv("ORIHA_TEST_B"), "from_file");
  auto missing = engine::LoadEnvFile(dir.path + "/none", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));
}

std::set<std::string> Environment() {
  std::set<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.insert(*e);
  return vars;
}

TEST(DotEnv, OnlyTheGameSwitchesReachTheEnvironment) {
  TempDir dir;
  const std::string path = dir.path + "/.env";
  // Names that would load a library, move the saves or change the search
  // paths if a working folder could set them.
  std::ofstream(path) << "SDL_DYNAMIC_API=" << dir.path << "/evil.so\nXDG_CONFIG_HOME=here\nLD_PRELOAD=/tmp/x.so\n"
                      << "HOME=/nowhere\nSDL_VIDEODRIVER=x11\nHIDE_CURSOR=1\n";
  UnsetEnv("HIDE_CURSOR");
  UnsetEnv("SDL_DYNAMIC_API");
  const auto before = Environment();
  ASSERT_TRUE(engine::LoadEnvFile(path, game::util::kEnvSwitches));
  auto after = Environment();
  EXPECT_EQ(after.erase("HIDE_CURSOR=1"), 1u);  // the one switch, newly set
  EXPECT_EQ(after, before);
  UnsetEnv("HIDE_CURSOR");
}

TEST(DotEnv, SpecialFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string path;
  };
  std::vector<Case> cases = {{"folder", dir.path}};
#ifdef _WIN32
  cases.push_back({"device", "NUL"});
  cases.push_back({"device in a folder", dir.path + "\\CON"});
#else
  const std::string fifo = dir.path + "/.env";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({"pipe", fifo});
  cases.push_back({"device", "/dev/zero"});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = engine::LoadEnvFile(c.path, game::util::kEnvSwitches);  // returns at once: no reader blocks
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().Is(engine::ErrorKind::NotExist)) << r.error().Message();
  }
  const std::string big = dir.path + "/big.env";
  std::ofstream(big) << std::string(engine::kMaxEnvFileBytes + 1, '#');
  auto r = engine::LoadEnvFile(big, game::util::kEnvSwitches);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("too large"), std::string::npos) << r.error().Message();
}

}  // namespace
