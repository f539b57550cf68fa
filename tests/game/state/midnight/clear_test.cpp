// A scripted player climbs the shipped play stage to the giant's head: proof
// that the stand-in stage can be cleared within the jump heights and the
// deadly fall height. The player searches its presses on copies of the
// stage, landing by landing, then the found presses are replayed on a fresh
// stage with the same seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/random.hpp"
#include "game/state/midnight/rovezo_fixture.hpp"

namespace {

using namespace rovezo_test;

struct Trial {
  bool ok = false;
  bool cleared = false;
  int cm = 0;
  std::vector<bool> presses;
  std::shared_ptr<rs::Stage> end;
};

// Waits, jumps, optionally jumps again, and follows the flight to its
// landing and a few ticks beyond (a boot needs five to come down).
Trial Try(const rs::Stage& from, std::uint64_t seed, int wait, int second) {
  Trial t;
  t.end = std::make_shared<rs::Stage>(from);
  rs::Stage& s = *t.end;
  engine::random::Seed(seed);
  bool airborne = false;
  int after = -1;
  for (int i = 0; i < 400; ++i) {
    const bool press = i == wait || (second >= 0 && i == wait + 1 + second);
    t.presses.push_back(press);
    if (!s.update(rs::Controls{press, false})) return t;
    const auto& p = *s.Player;
    if (p.Dead) return t;
    if (!s.KilledOrihaTick.GetState().empty()) {
      if (s.Cleared()) {
        t.ok = t.cleared = true;
        return t;
      }
      continue;
    }
    if (i >= wait && !p.OnGround) airborne = true;
    if (second >= 0 && i <= wait + 1 + second) continue;
    if (airborne && p.OnGround && after < 0) after = 0;
    if (after >= 0 && ++after > 8) {
      t.ok = true;
      t.cm = s.Centimeter();
      return t;
    }
  }
  return t;
}

struct Search {
  std::vector<bool> presses;
  std::vector<std::size_t> seedAt;  // press index where each decision reseeds
  int trials = 0;

  bool Solve(const rs::Stage& s, int depth) {
    if (depth > 200 || trials > 60000) return false;
    const std::uint64_t seed = 1000 + std::uint64_t(depth);
    std::vector<Trial> found;
    // The first few ways up, in order of waiting time.
    for (int wait = 0; wait <= 60 && found.size() < 3; wait += 2) {
      for (int second : {-1, 4, 8}) {
        ++trials;
        Trial t = Try(s, seed, wait, second);
        if (!t.ok) continue;
        if (t.cleared) {
          seedAt.push_back(presses.size());
          presses.insert(presses.end(), t.presses.begin(), t.presses.end());
          return true;
        }
        if (t.cm > s.Centimeter()) found.push_back(std::move(t));
      }
    }
    std::stable_sort(found.begin(), found.end(), [](const Trial& a, const Trial& b) {
      return a.cm != b.cm ? a.cm > b.cm : a.presses.size() < b.presses.size();
    });
    if (found.size() > 3) found.resize(3);
    for (const auto& t : found) {
      const auto mark = presses.size();
      seedAt.push_back(mark);
      presses.insert(presses.end(), t.presses.begin(), t.presses.end());
      if (Solve(*t.end, depth + 1)) return true;
      presses.resize(mark);
      seedAt.pop_back();
    }
    return false;
  }
};

TEST(RovezoClear, AScriptedRunClearsTheShippedStage) {
  Scale scale;
  auto start = rs::newNormalStage();
  ASSERT_TRUE(start) << start.error().Message();
  Search search;
  ASSERT_TRUE(search.Solve(**start, 0)) << "no way up found in " << search.trials << " trials";

  // Replay the presses on a fresh stage.
  auto s = *rs::newNormalStage();
  int maxCm = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < search.presses.size(); ++i) {
    if (next < search.seedAt.size() && search.seedAt[next] == i) {
      engine::random::Seed(1000 + next);
      ++next;
    }
    ASSERT_TRUE(s->update(rs::Controls{search.presses[i], false}));
    ASSERT_FALSE(s->Player->Dead) << "tick " << i;
    maxCm = std::max(maxCm, s->Centimeter());
    ASSERT_GE(s->ScrollY, -3);
    ASSERT_LE(s->ScrollY, s->Height - rs::VIEW_HEIGHT);
  }
  EXPECT_TRUE(s->Cleared());
  EXPECT_GT(maxCm, 440) << "climbed past the giant's body";
  RecordProperty("ticks", int(search.presses.size()));
  RecordProperty("trials", search.trials);
}

}  // namespace
