// Where a scripted player points: the centres of day boxes, faces and items,
// and a point of a night answer's box that is safe to press and release on.
// Shared by the play tests and the benchmark's driver.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "game/layout/day/day.hpp"
#include "game/layout/title/title.hpp"
#include "game/resource/resource.hpp"
#include "game/state/night/night.hpp"

namespace playpoints {

using Point = std::pair<double, double>;

inline Point Centre(const game::layout::day::Box& b) { return {double(b.Cx().ToInt()), double(b.Cy().ToInt())}; }
inline Point Centre(const game::layout::title::Box& b) {
  return {double(b.Left + b.Right) / 2, double(b.Top + b.Bottom) / 2};
}
inline Point FaceCentre(const std::string& face) { return Centre(game::resource::AllFaces().at(face).Position); }
inline Point ItemCentre(const std::string& item) { return Centre(game::resource::AllItems().at(item).Position); }

// A point of the candidate's box that no earlier box covers (earlier boxes
// win where they overlap), or none. The point keeps clear of every edge by a
// few pixels: the boxes drift between the tick it is chosen on and the
// release that answers.
inline std::optional<Point> AnswerPoint(const game::state::night::Night& s, const std::string& id) {
  constexpr double kMargin = 4;
  const auto& cs = s.Scripter.Candidates;
  const std::size_t n = std::min(cs.size(), s.CandidatePositions.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (cs[i].ID != id) continue;
    const auto& b = s.CandidatePositions[i].Box;
    for (double fx : {0.5, 0.3, 0.7, 0.15, 0.85}) {
      for (double fy : {0.5, 0.3, 0.7}) {
        const double x = std::floor(b.Left + fx * b.Width()), y = std::floor(b.Top + fy * b.Height());
        if (x - kMargin < b.Left || x + kMargin > b.Right || y - kMargin < b.Top || y + kMargin > b.Bottom) continue;
        bool covered = false;
        for (std::size_t j = 0; j < i; ++j) {
          const auto& o = s.CandidatePositions[j].Box;
          if (cs[j].ID != "nop" && o.Left - kMargin <= x && x <= o.Right + kMargin && o.Top - kMargin <= y &&
              y <= o.Bottom + kMargin) {
            covered = true;
          }
        }
        if (!covered) return Point{x, y};
      }
    }
  }
  return std::nullopt;
}

}  // namespace playpoints
