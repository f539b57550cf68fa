/*
 * Supplies the fixed button rectangles in day units and builds and moves the answer boxes, which
 * are kept in screen pixels. NewCandidates measures the candidates' names, scatters one box around
 * each of the picture's positions and starts over while two of them overlap. From then on each box
 * drifts by itself through Candidate::Update, and nothing here tests for overlap again, so
 * drifting boxes may cross.
 */
#include "game/layout/night/night.hpp"

#include <cmath>
#include <numbers>
#include <optional>

#include "engine/random.hpp"
#include "engine/text.hpp"
#include "game/resource/resource.hpp"

namespace game::layout::night {

namespace {

constexpr int PLACEMENT_TRIES = 10;
constexpr double DRIFT_STEP = 0.3;  // day units per tick
constexpr std::int64_t TURN_PERIOD = 3;

// Measuring needs no per-language detail beyond the face, made once.
const engine::Face& measureFont() {
  static std::optional<engine::Face> font;
  if (!font) font = util::fontutil::Font();
  return *font;
}

}  // namespace

std::map<day::HeaderNav, day::Box> IntroNavs() {
  return {
      {"save", {245, 460, 325, 500}},
      {"load", {375, 460, 455, 500}},
      {"settings", {505, 460, 585, 500}},
      {"quit", {635, 460, 715, 500}},
  };
}

std::map<PauseNav, day::Box> PauseNavs() {
  return {
      {"retry", {245, 460, 325, 500}},
      {"load", {375, 460, 455, 500}},
      {"settings", {505, 460, 585, 500}},
      {"quit", {635, 460, 715, 500}},
  };
}

// The order needs its own list because the std::map from IntroNavs iterates alphabetically: load,
// quit, save, settings. The strings must match the map's keys exactly.
const std::vector<day::HeaderNav>& IntroNavOrder() {
  static const std::vector<day::HeaderNav> order = {"save", "load", "settings", "quit"};
  return order;
}

const std::vector<PauseNav>& PauseNavOrder() {
  static const std::vector<PauseNav> order = {"retry", "load", "settings", "quit"};
  return order;
}

day::Box SkipIcon() { return {884, 10, 912, 38}; }
day::Box PauseIcon() { return {922, 10, 950, 38}; }
// Ends at y 420, above the button row that starts at 460, and begins below the icons that end at
// 38, so a release hits only one of them.
day::Box StartArea() { return {0, 120, 960, 420}; }

// Speed reaches only the tick; the distance moved is the same for every non-zero speed.
void Candidate::Update(std::int64_t speed) {
  if (speed == 0) return;
  tick.Advance(speed);
  // Turns by at least a quarter circle: a fraction of 0 adds pi/2 and 0.5 adds pi, a reversal. The
  // angle is never wrapped, which sine and cosine do not mind.
  tick.Every(1, TURN_PERIOD, [&](std::int64_t) { radian += std::numbers::pi * (0.5 + engine::random::Fraction()); });
  const double s = constant::pixel::DayScale();
  const double dx = s * DRIFT_STEP * std::cos(radian);
  const double dy = s * DRIFT_STEP * std::sin(radian);
  // Opposite edges move by the same amount, so the box keeps its size.
  Box.Left += dx;
  Box.Right += dx;
  Box.Top += dy;
  Box.Bottom += dy;
}

// Starting j at i + 1 tests each pair once and never a box against itself.
bool candidatesCollide(const std::vector<Candidate>& cs) {
  for (std::size_t i = 0; i < cs.size(); ++i) {
    for (std::size_t j = i + 1; j < cs.size(); ++j) {
      if (cs[i].Box.Collide(cs[j].Box)) return true;
    }
  }
  return false;
}

namespace {

std::vector<Candidate> newRandomCandidatePosition(const resource::NightInfo& info,
                                                  const std::vector<scripter::night::Candidate>& candidates,
                                                  util::fontutil::Layout size) {
  const double s = constant::pixel::DayScale();
  const auto& layout = info.Candidate;
  std::vector<Candidate> out;
  out.reserve(layout.Positions.size());
  for (std::size_t i = 0; i < layout.Positions.size(); ++i) {
    double cx = layout.Positions[i].Cx.v;
    double cy = layout.Positions[i].Cy.v;
    double w = 0, h = 0;
    // A position without a candidate keeps zero width and height but still gets a box, so the
    // result has one entry per position. Candidates beyond the last position get none.
    if (i < candidates.size()) {
      const std::string name = resource::GetCandidate(candidates[i].ID).Name;
      engine::Measure(name, measureFont(), util::fontutil::LineHeight(size), &w, &h);
      w *= util::fontutil::Scale(size);
      h *= util::fontutil::Scale(size);
    }
    const double r1 = engine::random::Fraction();
    const double r2 = engine::random::Fraction();
    // Shifts the centre by up to half the random range either way: a width of 40 and a draw of
    // 0.75 move it 10 day units right.
    cx += (r1 - 0.5) * layout.RandomWidth.v;
    cy += (r2 - 0.5) * layout.RandomHeight.v;
    // Only the centre is multiplied by s; the measured text size is not in day units.
    FloatBox box{s * cx - w / 2, s * cy - h / 2, s * cx + w / 2, s * cy + h / 2};
    const double r3 = engine::random::Fraction();
    out.emplace_back(box, r3 * 2 * std::numbers::pi);
  }
  return out;
}

}  // namespace

std::vector<Candidate> NewCandidates(const std::string& cake, const std::vector<scripter::night::Candidate>& candidates,
                                     util::fontutil::Layout size) {
  const resource::NightInfo info = resource::Night(cake);
  measureFont();
  std::vector<Candidate> placed;
  for (int i = 0; i < PLACEMENT_TRIES; ++i) {
    // Each try draws all positions anew, not just those that collided.
    placed = newRandomCandidatePosition(info, candidates, size);
    if (!candidatesCollide(placed)) break;
  }
  return placed;
}

}  // namespace game::layout::night
