// Small stages for the minigame tests, built from blueprints in code, and
// helpers that place and step the runner tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "game/settings/settings.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"

namespace rovezo_test {

namespace rs = game::state::midnight::rovezostate;
namespace sp = game::util::space;

// The phone scale is 2 at 1280x720.
class Scale {
 public:
  explicit Scale(const char* resolution = "1280x720") : saved_(game::settings::Current()) {
    game::settings::Current().Resolution = resolution;
  }
  ~Scale() { game::settings::Current() = saved_; }

 private:
  game::settings::Settings saved_;
};

// A stage of the given height with the ground and nothing else; the giant
// far away.
inline rs::Blueprint Ground(int height = 400) {
  rs::Blueprint b;
  b.Height = height;
  for (int s = 0; s < 50; ++s) b.Platforms.push_back({s, 0, 20});
  b.Oriha = {999, 9999};
  return b;
}

inline std::shared_ptr<rs::Stage> Make(const rs::Blueprint& b, const std::string& id = "normal") {
  return rs::newStageFromBlueprint(id, b);
}

inline const sp::Shape& Runner(const rs::Stage& s) { return s.Space.At(s.Player->Object); }

// Puts the runner's box bottom at a height above the stage's bottom edge,
// centred on x.
inline void PlaceRunner(rs::Stage& s, double x, double bottomHeight) {
  s.Space.SetPosition(s.Player->Object, {x, s.Height - bottomHeight - rs::RUNNER_HEIGHT / 2.0});
}

inline double BottomHeight(const rs::Stage& s) { return s.Height - Runner(s).Box().Bottom; }

inline void Step(rs::Stage& s, bool jump = false) {
  auto r = s.update(rs::Controls{jump, false});
  ASSERT_TRUE(r);
}

inline void Steps(rs::Stage& s, int n) {
  for (int i = 0; i < n; ++i) Step(s);
}

// Lets the runner fall to the ground and settle.
inline void Settle(rs::Stage& s) {
  for (int i = 0; i < 60 && !(s.Player->OnGround && s.Player->YSpeed == 0); ++i) Step(s);
  Step(s);
}

}  // namespace rovezo_test
