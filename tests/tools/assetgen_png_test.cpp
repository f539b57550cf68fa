// The picture generator, run as the build runs it, on a small manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/graphics.hpp"
#include "support/assetgen_run.hpp"

namespace fs = std::filesystem;

namespace {

class AssetgenPng : public testsupport::AssetgenTest {
 protected:
  engine::Pixmap Load(const std::string& path) {
    std::vector<std::uint8_t> bytes = ReadOutput(path);
    auto p = engine::DecodePNG(bytes);
    EXPECT_TRUE(p) << path;
    return p ? *p : engine::Pixmap{};
  }
};

TEST_F(AssetgenPng, MakesPicturesAndFrameFolders) {
  ASSERT_EQ(Run("# comment\n"
                "png images/a/pic.png 40 30\n"
                "png images/a/walk 20 10 12\n"
                "png images/a/ghost.png 50 50 alpha\n"),
            0);
  engine::Pixmap pic = Load("images/a/pic.png");
  EXPECT_EQ(pic.width, 40);
  EXPECT_EQ(pic.height, 30);
  EXPECT_EQ(pic.At(0, 0).a, 255);
  EXPECT_EQ(pic.At(20, 1).a, 255);
  EXPECT_NE(pic.At(0, 0), pic.At(1, 1));  // the border differs from the fill

  // Frames carry the number after an underscore, zero-padded, so the
  // lexical order of the names is the playing order.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root / "images/a/walk")) {
    if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names.front(), "walk_0000.png");
  EXPECT_EQ(names[2], "walk_0002.png");
  EXPECT_EQ(names.back(), "walk_0011.png");
  EXPECT_EQ(Load("images/a/walk/walk_0003.png").width, 20);

  engine::Pixmap ghost = Load("images/a/ghost.png");
  EXPECT_EQ(ghost.At(0, 0).a, 0);
  EXPECT_EQ(ghost.At(25, 25).a, 255);
}

// Counts the pixels of a rectangle that differ from the colour at (fx, fy).
int Ink(const engine::Pixmap& p, int x0, int y0, int x1, int y1, int fx, int fy) {
  const engine::Color fill = p.At(fx, fy);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.At(x, y) != fill;
  return n;
}

// The label is small and in a corner: the middle of a picture, where the
// game draws its texts and buttons, is plain.
TEST_F(AssetgenPng, LabelsSitSmallInTheChosenCorner) {
  ASSERT_EQ(Run("png images/l/wide.png 300 120\n"
                "png images/l/left.png 300 120 bl\n"
                "png images/l/band.png 300 120 band=40\n"),
            0);
  engine::Pixmap wide = Load("images/l/wide.png");
  EXPECT_EQ(Ink(wide, 20, 20, 280, 100, 150, 60), 0);
  EXPECT_GT(Ink(wide, 200, 1, 299, 16, 150, 60), 0);  // top right, one 16-pixel line
  EXPECT_EQ(Ink(wide, 1, 1, 150, 119, 150, 60), 0);

  engine::Pixmap left = Load("images/l/left.png");
  EXPECT_GT(Ink(left, 1, 100, 100, 119, 150, 60), 0);
  EXPECT_EQ(Ink(left, 1, 1, 299, 90, 150, 60), 0);

  // A band: transparent above, opaque along the bottom.
  engine::Pixmap band = Load("images/l/band.png");
  EXPECT_EQ(band.At(150, 40).a, 0);
  EXPECT_EQ(band.At(150, 100).a, 255);
  EXPECT_EQ(band.At(150, 79).a, 0);
  EXPECT_EQ(band.At(150, 80).a, 255);
}

// A hint sits in the middle, white on a dark backing, one centred line per
// "|"; its UTF-8 text is written glyph by glyph (a wide glyph for a CJK
// letter, not one box per byte).
TEST_F(AssetgenPng, HintsSitInTheMiddleOneLineEach) {
  ASSERT_EQ(Run("png images/h/one.png 200 100 hint=Hold_it\n"
                "png images/h/two.png 200 100 hint=Hold|\xe9\x95\xb7\xe6\x8a\xbc\xe3\x81\x97\n"),
            0);
  auto white = [](const engine::Pixmap& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y) == engine::Color{255, 255, 255, 255};
    return n;
  };
  const engine::Pixmap one = Load("images/h/one.png");
  // One 16-pixel line about the middle row; nothing white elsewhere.
  EXPECT_GT(white(one, 60, 42, 140, 58), 20);
  EXPECT_EQ(white(one, 0, 0, 200, 40), 0);
  EXPECT_EQ(white(one, 0, 60, 200, 100), 0);
  EXPECT_EQ(one.At(100, 41), (engine::Color{24, 24, 32, 255}));  // the backing
  const engine::Pixmap two = Load("images/h/two.png");
  // Two lines, the second of three wide letters, centred like the first.
  int left = 200, right = 0;
  for (int y = 50; y < 66; ++y)
    for (int x = 0; x < 200; ++x)
      if (two.At(x, y) == engine::Color{255, 255, 255, 255}) left = std::min(left, x), right = std::max(right, x + 1);
  EXPECT_GT(white(two, 0, 34, 200, 50), 10);
  EXPECT_GE(right - left, 30);
  EXPECT_LE(right - left, 40);
  EXPECT_LE(std::abs((left + right) - 200), 4);
}

TEST_F(AssetgenPng, SkipsUnchangedLinesAndDropsStaleFrames) {
  ASSERT_EQ(Run("png images/p.png 8 8\npng images/run 8 8 5\n"), 0);
  auto stamp = fs::last_write_time(root / "images/p.png");
  // Marks the output so a rewrite would show.
  fs::last_write_time(root / "images/p.png", stamp - std::chrono::hours(1));
  ASSERT_EQ(Run("png images/p.png 8 8\npng images/run 8 8 2\n"), 0);
  EXPECT_EQ(fs::last_write_time(root / "images/p.png"), stamp - std::chrono::hours(1));
  EXPECT_TRUE(fs::exists(root / "images/run/run_0001.png"));
  EXPECT_FALSE(fs::exists(root / "images/run/run_0002.png"));
  EXPECT_FALSE(fs::exists(root / "images/run/run_0004.png"));

  ASSERT_EQ(Run("png images/p.png 9 8\n"), 0);
  EXPECT_EQ(Load("images/p.png").width, 9);
}

// A full-screen picture keeps its middle free for the game's own text.
TEST_F(AssetgenPng, CornerLabelsStayInTheBottomLeft) {
  ASSERT_EQ(Run("png images/big/a.png 320 180 corner\npng images/big/b.png 320 180\n"), 0);
  const auto inked = [](const engine::Pixmap& p, int x0, int y0, int x1, int y1) {
    const engine::Color fill = p.At(x0, y0);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (p.At(x, y) != fill) return true;
    return false;
  };
  engine::Pixmap corner = Load("images/big/a.png");
  engine::Pixmap plain = Load("images/big/b.png");
  EXPECT_FALSE(inked(corner, 10, 10, 310, 150));
  EXPECT_TRUE(inked(corner, 2, 160, 160, 178));
  // Without a corner the label sits top right, still clear of the middle.
  EXPECT_FALSE(inked(plain, 10, 20, 310, 150));
  EXPECT_TRUE(inked(plain, 160, 1, 318, 18));
}

// A chosen fill is the picture's colour, barely moved from frame to frame
// (the game's texts are written on it); its border stays visible on a
// nearly black fill.
TEST_F(AssetgenPng, ChosenFillHoldsInEveryFrame) {
  ASSERT_EQ(Run("png images/a/panel.png 40 30 fill=406080\n"
                "png images/a/button 60 20 3 fill=080808\n"
                "png images/a/band.png 40 30 band=10 fill=f0e0d0\n"
                "png images/a/tabs.png 40 30 fill=000000 rect=10,4,12,8,f0f0f0 rect=2,20,4,4,ff0000\n"),
            0);
  const struct {
    std::string path;
    int x, y;
    engine::Color fill;
  } cases[] = {
      {"images/a/panel.png", 20, 15, {0x40, 0x60, 0x80, 255}},
      {"images/a/button/button_0000.png", 30, 6, {8, 8, 8, 255}},
      {"images/a/button/button_0001.png", 30, 6, {8, 8, 11, 255}},
      {"images/a/button/button_0002.png", 30, 6, {8, 8, 14, 255}},
      {"images/a/band.png", 20, 25, {0xf0, 0xe0, 0xd0, 255}},
      {"images/a/tabs.png", 30, 15, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const engine::Pixmap p = Load(c.path);
    EXPECT_EQ(p.At(c.x, c.y), c.fill);
    const engine::Color rim = p.At(0, p.height - 1);
    EXPECT_GT(std::abs(int(rim.r) - int(c.fill.r)) + std::abs(int(rim.g) - int(c.fill.g)) +
                  std::abs(int(rim.b) - int(c.fill.b)),
              60)
        << "the border must show";
  }
  // Rectangles lie where they are asked, on top of the fill, with a border.
  const engine::Pixmap tabs = Load("images/a/tabs.png");
  EXPECT_EQ(tabs.At(15, 8), (engine::Color{0xf0, 0xf0, 0xf0, 255}));
  EXPECT_NE(tabs.At(10, 8), tabs.At(15, 8));
  EXPECT_EQ(tabs.At(22, 8), (engine::Color{0, 0, 0, 255}));
  EXPECT_EQ(tabs.At(9, 8), (engine::Color{0, 0, 0, 255}));
  EXPECT_EQ(tabs.At(3, 21), (engine::Color{0xff, 0, 0, 255}));
}

// A room picture is cut where the box of an earlier entry of its list (and
// a unit around it) lies, but not where one named apart lies; the cut
// follows the tree's tables when they move a box.
TEST_F(AssetgenPng, RoomPicturesAreCutWhereEarlierEntriesTakeThePoint) {
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "scripts/prod/en");
  fs::create_directories(tree / "data");
  auto items = [&](const std::string& a) {
    std::ofstream(tree / "scripts/prod/en/items.csv") << "id,name,left,top,right,bottom,quote\n"
                                                      << a << "\nb,B,30,20,70,60,\"Mine, all mine\"\nc,C,60,50,80,70,\n"
                                                      << "a,,,,,,Later records add quotes only\n";
  };
  items("a,A,10,10,50,40,");
  std::ofstream(tree / "scripts/prod/en/faces.csv")
      << "ID,Name,Left,Top,Right,Bottom\nzad,Zad,-1,-1,-1,-1\np,P,0,0,20,20\n";
  std::ofstream(tree / "data/initial.json")
      << R"({"Inventory": [{"ID": "a"}, {"ID": "b"}, {"ID": "c"}], "Survivors": [{"ID": "zad"}, {"ID": "p"}]})";
  const std::string manifest =
      "png r/a.png 40 30 alpha room=items:a\n"
      "png r/b.png 40 40 alpha room=items:b\n"
      "png r/c.png 20 20 alpha room=items:c apart=b\n"
      "png r/p.png 20 20 alpha room=faces:p\n";
  const std::string withTree = "--tree " + tree.string();
  ASSERT_EQ(Run(manifest, withTree), 0);
  EXPECT_EQ(Load("r/a.png").At(20, 15).a, 255);  // first in its list: whole
  const auto b = Load("r/b.png");
  // a's box, 10..50 x 10..40, and a unit around it: b's 0..21 x 0..21.
  EXPECT_EQ(b.At(20, 20).a, 0);
  EXPECT_EQ(b.At(21, 21).a, 0);
  EXPECT_EQ(b.At(22, 21).a, 255);
  EXPECT_EQ(b.At(21, 22).a, 255);
  EXPECT_EQ(Load("r/c.png").At(5, 5).a, 255);  // under b, which is apart
  EXPECT_EQ(Load("r/p.png").At(10, 10).a, 255);  // the other list takes nothing

  items("a,A,0,10,40,40,");  // a moved 10 left: b's cut ends at 11
  ASSERT_EQ(Run(manifest, withTree), 0);
  EXPECT_EQ(Load("r/b.png").At(11, 20).a, 0);
  EXPECT_EQ(Load("r/b.png").At(12, 20).a, 255);

  for (const char* line : {
           "png r/x.png 41 40 alpha room=items:b",  // not its box's size
           "png r/x.png 40 40 alpha room=items:nobody",
           "png r/x.png 40 40 alpha room=items:b apart=nobody",
           "png r/x.png 40 40 alpha room=things:b",
           "png r/x.png 40 40 alpha room=items:",
           "png r/x.png 40 40 alpha apart=a",
           "png r/x.png 40 40 alpha room=items:b apart=a,",
           "png r/x.png 40 40 alpha room=items:b at 0 0 4 4",
       }) {
    EXPECT_NE(Run(std::string(line) + "\n", withTree), 0) << line;
  }
  EXPECT_NE(Run("png r/x.png 40 40 alpha room=items:b\n"), 0) << "no tree";
  EXPECT_FALSE(fs::exists(root / "r/x.png"));
}

TEST_F(AssetgenPng, RefusesBadLines) {
  for (const char* line : {
           "png ../x.png 8 8",
           "png images/.hidden.png 8 8",
           "png /abs.png 8 8",
           "png images/x.png 0 8",
           "png images/x.png 8",
           "png images/x.png 8 8 extra",
           "png images/folder 8 8",
           "png images/x.png 8 8 3",
           "png images/f 8 8 0",
           "png images/x.png 8 8 band=0",
           "png images/x.png 8 8 alpha band=2",
           "png images/x.png 8 8 tl br",
           "png images/x.png 99999 8",
           "png images/x.png 8 8 corner corner",
           "png images/x.png 8 8 fill=12345",
           "png images/x.png 8 8 fill=12345g",
           "png images/x.png 8 8 fill=000000 fill=ffffff",
           "png images/x.png 8 8 rect=1,1,4,4",
           "png images/x.png 8 8 rect=6,1,4,4,ffffff",
           "png images/x.png 8 8 rect=1,1,0,4,ffffff",
           "png images/x.png 8 8 hint=",
           "png images/x.png 8 8 hint=|",
           "png images/x.png 8 8 hint=a hint=b",
       }) {
    EXPECT_NE(Run(std::string(line) + "\n"), 0) << line;
  }
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

}  // namespace
