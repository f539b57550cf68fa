#include "game/util/fileio.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/os.hpp"
#include "support/portable.hpp"

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// The folders synced, by their names among those a test expects.
struct FolderSyncs {
  static inline std::vector<fs::path> known;
  static inline std::vector<std::string> seen;
  static inline bool fail = false;
  static int Sync(int fd) {
    struct stat synced{};
    fstat(fd, &synced);
    std::string name = "another folder";
    for (const auto& k : known) {
      struct stat st{};
      if (stat(k.c_str(), &st) == 0 && st.st_ino == synced.st_ino && st.st_dev == synced.st_dev) {
        name = k.filename().string();
      }
    }
    seen.push_back(name);
    if (!fail) return 0;
    errno = EIO;
    return -1;
  }
};
#endif

TEST(MakeDirs, EachFolderMadeIsMadeDurableInItsParent) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no folder sync";
#else
  testing_support::TempDir tmp("oriha-dirs");
  const fs::path root = tmp.Path() / "root";
  fs::create_directory(root);
  FolderSyncs::known = {root, root / "a", root / "a" / "b", root / "a" / "b" / "c"};
  FolderSyncs::seen.clear();
  FolderSyncs::fail = false;
  auto old = engine::detail::SetFolderSyncForTest(FolderSyncs::Sync);
  auto made = game::util::MakeDirs((root / "a" / "b" / "c").string());
  EXPECT_TRUE(made) << made.error().Message();
  EXPECT_EQ(FolderSyncs::seen, (std::vector<std::string>{"root", "a", "b"}));
  EXPECT_EQ(fs::status(root / "a").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(root / "a" / "b" / "c").permissions(), fs::perms(0755));

  // Already there: nothing to make durable.
  FolderSyncs::seen.clear();
  EXPECT_TRUE(game::util::MakeDirs((root / "a" / "b" / "c").string()));
  EXPECT_TRUE(FolderSyncs::seen.empty());

  // A failed sync is the failure of the call.
  FolderSyncs::fail = true;
  FolderSyncs::seen.clear();
  auto failed = game::util::MakeDirs((root / "d").string());
  engine::detail::SetFolderSyncForTest(old);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(),
            "mkdir " + (root / "d").string() + ": sync " + root.string() + ": " + std::strerror(EIO));
  EXPECT_EQ(FolderSyncs::seen, std::vector<std::string>{"root"});
#endif
}

TEST(MakeDirs, SomethingElseInTheWayIsAnError) {
  testing_support::TempDir tmp("oriha-dirs");
  const fs::path file = tmp.Path() / "file";
  { std::ofstream(file) << "x"; }
  EXPECT_FALSE(game::util::MakeDirs(file.string()));
  EXPECT_FALSE(game::util::MakeDirs((file / "sub").string()));
  EXPECT_TRUE(fs::is_regular_file(file));
}

}  // namespace
