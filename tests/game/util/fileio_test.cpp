/*
 * Checks two helpers: one that makes a folder with its missing parents, and one that turns raw
 * bytes into short printable text. Outside Windows the folder sync is swapped for a recorder, so a
 * test can see which folders were synced and in what order, or make the sync fail. The text tests
 * are tables of input bytes and the exact output wanted, first for the escapes and then for the
 * length limit.
 */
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
using game::util::Excerpt;

#ifndef _WIN32
// The folders synced, by their names among those a test expects.
struct FolderSyncs {
  // The hook is given a plain static function, so its state is static too and lasts between calls.
  // A test has to set known and fail and clear seen before it relies on them.
  static inline std::vector<fs::path> known;
  static inline std::vector<std::string> seen;
  static inline bool fail = false;
  static int Sync(int fd) {
    struct stat synced{};
    fstat(fd, &synced);
    // A folder outside the known list is still recorded, under this name, and so spoils the
    // comparison with the expected list.
    std::string name = "another folder";
    for (const auto& k : known) {
      struct stat st{};
      // Only a descriptor is passed in, so the folder is recognised by inode and device together,
      // as inode numbers are unique only within one file system. Known folders that do not exist
      // yet fail stat and are passed over.
      if (stat(k.c_str(), &st) == 0 && st.st_ino == synced.st_ino && st.st_dev == synced.st_dev) {
        name = k.filename().string();
      }
    }
    seen.push_back(name);
    if (!fail) return 0;
    // The test expects the text for this error at the end of the message from MakeDirs.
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
  // Making a, b and c changes root, a and b, so those three are synced from the outside in.
  // Nothing was made inside c, so it is absent.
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
  // The old hook goes back before the next ASSERT, which may end the test early and would
  // otherwise leave the failing sync in place for later tests.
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
  // A plain file blocks the call both as the target itself and as a parent in the path, and it
  // must still be there afterwards.
  EXPECT_FALSE(game::util::MakeDirs(file.string()));
  EXPECT_FALSE(game::util::MakeDirs((file / "sub").string()));
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(Excerpt, QuotesOnlyWholeCharactersThatShowAsThemselves) {
  struct Case {
    std::string name, bytes, want;
  };
  const std::vector<Case> cases = {
      {"plain", "{\"Progress\": 1}", "{\"Progress\": 1}"},
      {"other scripts", "é日本🎲", "é日本🎲"},
      {"line ends and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"other controls", std::string("\x01\x1f\x7f", 3) + std::string(1, '\0'), "\\x01\\x1f\\x7f\\x00"},
      {"controls of the second block", "\xc2\x85\xc2\x9f", "\\u0085\\u009f"},
      {"layout characters", "a\xe2\x80\xae" "b\xe2\x80\xa8\xe2\x81\xa6", "a\\u202eb\\u2028\\u2066"},
      {"direction marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
      {"paragraph separator and isolate end", "\xe2\x80\xa9\xe2\x81\xa9", "\\u2029\\u2069"},
      {"invisible format characters", "\xe2\x80\x8b\xef\xbb\xbf\xc2\xad", "\\u200b\\ufeff\\u00ad"},
      {"stray bytes", "\xff\xfe" "a\x80", "\\xff\\xfea\\x80"},
      {"overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut off", "ab\xe6\x97", "ab\\xe6\\x97"},
      {"a letter where a follower belongs", "\xe6\x97" "a", "\\xe6\\x97a"},
      {"lead without its follower", "\xe6" "a", "\\xe6a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Excerpt(c.bytes), c.want) << c.name;
}

TEST(Excerpt, BoundedWithoutSplittingACharacterOrAnEscape) {
  struct Case {
    std::string name, bytes;
    std::size_t max;
    std::string want;
  };
  // The limit counts output bytes, including the three dots. With 10 allowed, 7 are left for text:
  // three two-byte letters take 6 and a fourth would not fit, and only one four-byte escape fits.
  // With 5 allowed, the 2 left hold no escape at all.
  const std::vector<Case> cases = {
      {"fits exactly", "abcdefghij", 10, "abcdefghij"},
      {"one too many", "abcdefghijk", 10, "abcdefg..."},
      {"two-byte letters", "éééééééééé", 10, "ééé..."},
      {"escapes", "\x01\x01\x01\x01\x01", 10, "\\x01..."},
      {"nothing but the mark", "\x01\x01\x01", 5, "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(Excerpt(c.bytes, c.max), c.want) << c.name;
  const std::string huge(5'000'000, 'x');
  // Each x takes one byte, so the default limit is filled exactly.
  EXPECT_EQ(Excerpt(huge).size(), game::util::kMaxExcerptBytes);
}

}  // namespace
