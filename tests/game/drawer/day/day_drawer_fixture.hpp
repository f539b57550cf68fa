// The day state and drawer stepped together as the scene steps them, and
// pixel checks against the pictures of the asset tree.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/drawer/day/day.hpp"
#include "game/util/animation.hpp"
#include "game/util/sprite.hpp"
#include "lib/assets.hpp"

#include <map>
#include <unordered_map>
#include "../../state/day/day_fixture.hpp"

namespace daydrawtest {

using namespace daytest;
using game::state::day::Day;
namespace dd = game::drawer::day;

// The state and the drawer stepped the way the scene steps them.
class DayDrawerTest : public DayTest {
 protected:
  void Start(const std::string& script) { Begin(LoadDay(script)); }
  void Begin(std::unique_ptr<Day> s) {
    st = std::move(s);
    auto d = dd::NewDay(*st);
    ASSERT_TRUE(d) << d.error().Message();
    dr.emplace(std::move(*d));
  }
  void Step(const engine::RawInput& in = Idle()) {
    engine::SetScriptedInput(in);
    stepper.update = [&] {
      const dd::Input hovered{st->GetHoveredSD(), st->GetHoveredItem()};
      auto r = st->Update();
      ASSERT_TRUE(r) << r.error().Message();
      auto u = dr->Update(*st, hovered);
      ASSERT_TRUE(u) << u.error().Message();
    };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
  void Steps(int n, const engine::RawInput& in = Idle()) {
    for (int i = 0; i < n; ++i) Step(in);
  }
  void Press(std::pair<double, double> p) {
    Step(MouseAt(p.first, p.second, true));
    Step(MouseAt(p.first, p.second, false));
  }
  // Drags an item onto a survivor's face and lets go there.
  void DragOnto(const std::string& item, const std::string& face) {
    const auto [ix, iy] = ItemCentre(item);
    const auto [fx, fy] = FaceCentre(face);
    Step(MouseAt(ix, iy));
    Step(MouseAt(ix, iy, true));
    Step(MouseAt(fx, fy, true));
    Step(MouseAt(fx, fy, false));
  }
  // Past the intro card, with the first line typed out.
  void PassIntro() {
    Step();
    Press({40, 40});
    Steps(200, MouseAt(40, 40));
  }
  // Clicks on nothing until the line is the given one.
  void ClickTo(const std::string& line) {
    for (int i = 0; i < 40 && CurrentLine(*st) != line; ++i) {
      Press({40, 40});
      Steps(120, MouseAt(40, 40));
    }
    ASSERT_EQ(CurrentLine(*st), line);
  }
  engine::Pixmap Shot() {
    auto screen = engine::Image::New(W(), H());
    dr->Draw(screen);
    return screen.ReadPixels();
  }
  static int W() { return game::settings::Width(game::settings::Current().Resolution); }
  static int H() { return game::settings::Height(game::settings::Current().Resolution); }
  // Screen point of a day-grid point.
  static int S(double dayUnits) { return int(std::floor(dayUnits * W() / 960.0)); }

  std::unique_ptr<Day> st;
  std::optional<dd::Day> dr;
};

// The pixels of a picture or of every frame of a folder of the tree. The
// tree is built into the binary, so each path is read back once.
inline const std::vector<engine::Pixmap>& Pictures(const std::string& path) {
  static std::map<std::string, std::vector<engine::Pixmap>> cache;
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::vector<engine::Pixmap> out;
  bool whole = true;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
    auto img = game::util::LoadImage(path);
    EXPECT_TRUE(img) << path;
    whole = bool(img);
    if (img) out.push_back(img->ReadPixels());
  } else {
    auto frames = game::util::ListFrames(path);
    EXPECT_TRUE(frames) << path;
    whole = bool(frames);
    for (const auto& f : frames ? *frames : std::vector<std::string>{}) out.push_back(game::util::LoadImage(f)->ReadPixels());
  }
  // A failed read is not kept: every test that asks for it fails again.
  static std::vector<engine::Pixmap> none;
  if (!whole) return none = std::move(out);
  return cache.emplace(path, std::move(out)).first->second;
}

// Whether the screen at (x, y) shows the picture's (or any frame's) pixel
// at (px, py).
inline ::testing::AssertionResult Shows(const engine::Pixmap& screen, int x, int y, const std::string& path, int px, int py) {
  const auto c = screen.At(x, y);
  for (const auto& p : Pictures(path)) {
    if (p.At(px, py) == c) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << int(c.r) << "," << int(c.g) << ","
                                       << int(c.b) << "," << int(c.a) << ", not " << path << " at (" << px << ","
                                       << py << ")";
}


// Pixels that tell where a picture lies and which way round: its opaque
// pixels unlike its most common colour (a border, a label, a corner mark),
// at most n of them, spread evenly over the picture.
inline std::vector<std::pair<int, int>> Features(const engine::Pixmap& p, std::size_t n = 600) {
  // A colour as one number ordered as (r, g, b, a): on a tie the least wins.
  auto key = [](engine::Color c) {
    return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | std::uint32_t(c.a);
  };
  std::unordered_map<std::uint32_t, int> counts;
  std::vector<std::uint32_t> keys(std::size_t(p.width) * std::size_t(p.height));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t k = key(p.At(x, y));
      keys[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] = k;
      ++counts[k];
    }
  }
  std::uint32_t fill = 0;
  int most = -1;
  for (const auto& [c, k] : counts) {
    if (k > most || (k == most && c < fill)) most = k, fill = c;
  }
  std::vector<std::pair<int, int>> all;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t k = keys[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
      if ((k & 0xff) == 255 && k != fill) all.emplace_back(x, y);
    }
  }
  if (all.size() <= n) return all;
  std::vector<std::pair<int, int>> some;
  for (std::size_t i = 0; i < n; ++i) some.push_back(all[i * all.size() / n]);
  return some;
}

// Whether the screen shows the picture (or one frame of the folder) drawn
// whole with its top-left corner at (x, y) and `scale` screen pixels to a
// picture pixel: at least `share` of its features where they belong.
// Marks outside the rows [clipTop, clipBottom) of the screen (under the
// header or the footer) are not counted.
inline ::testing::AssertionResult PictureAt(const engine::Pixmap& screen, const std::string& path, int x, int y,
                                            int scale, double share = 0.9, int clipTop = 0, int clipBottom = 1 << 30) {
  double best = 0;
  std::size_t features = 0;
  static std::map<std::string, std::vector<std::vector<std::pair<int, int>>>> marks;
  const auto& pics = Pictures(path);
  auto& known = marks[path];
  if (known.size() != pics.size()) {
    known.clear();
    for (const auto& p : pics) known.push_back(Features(p));
  }
  for (std::size_t i = 0; i < pics.size(); ++i) {
    const auto& p = pics[i];
    const auto& fs = known[i];
    if (fs.size() < 8) continue;
    features = std::max(features, fs.size());
    int hit = 0, counted = 0;
    for (const auto& [fx, fy] : fs) {
      const int sx = x + fx * scale, sy = y + fy * scale;
      if (sy < clipTop || sy >= clipBottom) continue;
      ++counted;
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      if (screen.At(sx, sy) == p.At(fx, fy)) ++hit;
    }
    if (counted >= 8) best = std::max(best, double(hit) / double(counted));
  }
  if (features == 0) return ::testing::AssertionFailure() << path << " is too plain to show where it is drawn";
  if (best >= share) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " is not drawn at (" << x << "," << y << "): " << int(best * 100)
                                       << "% of its marks match";
}

}  // namespace daydrawtest
