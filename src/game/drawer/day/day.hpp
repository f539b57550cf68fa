// Draws the day scene and plays its sounds from a copy of the day state.
#pragma once

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/resource/ids.hpp"
#include "game/state/day/day.hpp"

namespace game::drawer::day {

// What the scene read under the cursor before the state's update.
struct Input {
  resource::FaceID HoveredSD;
  resource::ItemID HoveredItem;
  bool operator==(const Input&) const = default;
};

class Day {
 public:
  // One tick with a fresh copy of the updated state and the hover input.
  engine::Result<void> Update(const state::day::Day& s, const Input& in);
  void Draw(engine::Image& screen) const;

 private:
  friend engine::Result<Day> NewDay(const state::day::Day& s);

  state::day::Day state;
  Input input;
};

// A drawer for the state just after its Load.
engine::Result<Day> NewDay(const state::day::Day& s);

}  // namespace game::drawer::day
