#include "game/drawer/day/day.hpp"

namespace game::drawer::day {

engine::Result<Day> NewDay(const state::day::Day& s) {
  Day d;
  d.state = s;
  return d;
}

engine::Result<void> Day::Update(const state::day::Day& s, const Input& in) {
  state = s;
  input = in;
  return {};
}

void Day::Draw(engine::Image& screen) const { screen.Fill(engine::Color{0, 0, 0, 255}); }

}  // namespace game::drawer::day
