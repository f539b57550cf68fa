/*
 * Checks how the packed assets are reached: FsPath turns a name into a path below full_cmp,
 * ReadFile returns the bytes or a typed error, and AllFiles lists paths that ReadFile must accept.
 * The fonts have accessors of their own and are held to the same rule of read-only memory.
 */
#include "lib/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/memory.hpp"

namespace {

TEST(Blob, LiesInReadOnlyMemory) {
  // The packed tree and the fonts are handed out as views into the image:
  // a stray write must fault, not change a later read.
  auto file = lib::ReadFile("full_cmp/data/musics.csv");
  ASSERT_TRUE(file) << file.error().Message();
  const struct {
    const char* name;
    lib::Bytes bytes;
  } cases[] = {
      {"asset file", *file},
      {"font", lib::FontFile()},
      {"simplified Chinese font", lib::SimplifiedChineseFontFile()},
      {"traditional Chinese font", lib::TraditionalChineseFontFile()},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    // The answer is optional, and an empty one does not equal false, so a system that cannot tell
    // fails the check instead of passing it.
    EXPECT_EQ(testing_support::IsWritableMemory(c.bytes.data()), false) << c.name;
  }
}

// One leading "full/" is dropped, then the root is added unless already there: "full/full/x" loses
// only its first part and becomes "full_cmp/full/x".
TEST(FsPath, AddsRootOnce) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"images/icons/icon-0.png", "full_cmp/images/icons/icon-0.png"},
      {"full/fx/ui_hover.ogg", "full_cmp/fx/ui_hover.ogg"},
      {"full_cmp/data/musics.csv", "full_cmp/data/musics.csv"},
      {"full/full_cmp/x", "full_cmp/x"},
      {"full/full/x", "full_cmp/full/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(lib::FsPath(c.in), c.want) << c.in;
}

// Malformed paths give Invalid, while a well-formed path to nothing gives NotExist.
TEST(ReadFile, RefusesUnsafeAndMissingPaths) {
  struct Case {
    const char* path;
    engine::ErrorKind kind;
  } cases[] = {
      {"full_cmp/../etc/passwd", engine::ErrorKind::Invalid},
      {"/etc/passwd", engine::ErrorKind::Invalid},
      {"full_cmp\\data\\x.csv", engine::ErrorKind::Invalid},
      {"full_cmp/scripts/prod//ui.csv", engine::ErrorKind::Invalid},
      {"full_cmp/./data", engine::ErrorKind::Invalid},
      {"full_cmp/no/such/file.png", engine::ErrorKind::NotExist},
  };
  for (const auto& c : cases) {
    auto r = lib::ReadFile(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().Kind(), c.kind) << c.path;
  }
  EXPECT_EQ(lib::ReadFile("full_cmp/no/such/file.png").error().Message(),
            "open full_cmp/no/such/file.png: file does not exist");
}

TEST(Tree, IndexIsSortedAndReadable) {
  auto files = lib::AllFiles();
  ASSERT_FALSE(files.empty());
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
  for (const auto& f : files) {
    // Position 0 means the path starts with the root.
    EXPECT_EQ(f.rfind("full_cmp/", 0), 0u) << f;
    EXPECT_TRUE(lib::ReadFile(f).has_value()) << f;
  }
}

TEST(Tree, FontIsEmbedded) {
  auto font = lib::FontFile();
  // An ASSERT, because the bytes are indexed next.
  ASSERT_GT(font.size(), 1000u);
  EXPECT_EQ(font[0], 0x1f);  // gzip
  EXPECT_EQ(font[1], 0x8b);
}

}  // namespace
