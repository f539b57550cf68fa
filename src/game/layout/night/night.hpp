// Rectangles of the night grid, the night's screen buttons and the drifting
// answer boxes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/constant/pixel/pixel.hpp"
#include "game/layout/box.hpp"
#include "game/layout/day/day.hpp"
#include "game/scripter/night/night.hpp"
#include "game/tick/tick.hpp"
#include "game/util/fontutil/fontutil.hpp"

namespace game::layout::night {

using constant::pixel::NightPixel;

using Box = GridBox<NightPixel>;

using PauseNav = std::string;  // "retry", "load", "settings", "quit"

// The buttons of the intro screen ("save", "load", "settings", "quit") and of
// the pause screen ("retry", "load", "settings", "quit"), in day units.
std::map<day::HeaderNav, day::Box> IntroNavs();
std::map<PauseNav, day::Box> PauseNavs();
// Their gamepad order.
const std::vector<day::HeaderNav>& IntroNavOrder();
const std::vector<PauseNav>& PauseNavOrder();
day::Box SkipIcon();
day::Box PauseIcon();
// A release here starts the night from the intro or ends the pause.
day::Box StartArea();

// A rectangle in fractional screen pixels.
struct FloatBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;

  double Cx() const { return (Left + Right) / 2; }
  double Cy() const { return (Top + Bottom) / 2; }
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  // Edges included.
  bool Contains(std::int64_t x, std::int64_t y) const {
    return Left <= double(x) && double(x) <= Right && Top <= double(y) && double(y) <= Bottom;
  }
  // Overlap with a positive area; touching edges do not collide.
  bool Collide(const FloatBox& o) const {
    return Right > o.Left && o.Right > Left && Bottom > o.Top && o.Bottom > Top;
  }
  bool operator==(const FloatBox&) const = default;
};

// One drifting answer box.
class Candidate {
 public:
  FloatBox Box;

  Candidate() = default;
  Candidate(FloatBox box, double radian) : Box(box), radian(radian) {}

  // One drift step; nothing at speed 0.
  void Update(std::int64_t speed);
  double Radian() const { return radian; }
  const tick::Tick& Tick() const { return tick; }

  bool operator==(const Candidate&) const = default;

 private:
  double radian = 0;  // drift direction, clockwise on screen from the right
  tick::Tick tick;
};

// The boxes of a new line around the picture's candidate positions: the first
// of up to 10 random placements without a collision, else the 10th.
std::vector<Candidate> NewCandidates(const std::string& cake, const std::vector<scripter::night::Candidate>& candidates,
                                     util::fontutil::Layout size);

bool candidatesCollide(const std::vector<Candidate>& cs);

}  // namespace game::layout::night
