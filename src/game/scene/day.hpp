// The day scene: joins the day state and its drawer, restarts the day after
// a death and leaves for the day's destination through the scene manager.
#pragma once

#include <memory>
#include <string>

#include "game/drawer/day/day.hpp"
#include "game/scene/scene.hpp"
#include "game/state/day/day.hpp"

namespace game::scene {

class Day : public Scene, public Savable, public QuickSavable {
 public:
  explicit Day(std::string id) : ID(std::move(id)) {}
  // The state points into itself (its script handlers), so the scene stays put.
  Day(const Day&) = delete;
  Day& operator=(const Day&) = delete;

  engine::Result<void> Update(SceneManager& game) override;
  void Draw(engine::Image& screen) override;
  void Save(savedata::Data& record) override { state.Save(record); }
  void QuickSave(savedata::Data& record) override { state.QuickSave(record); }

  const state::day::Day& State() const { return state; }
  const drawer::day::Day* Drawer() const { return drawer.get(); }

  std::string ID;
  // Where the day script is read from; the asset tree when empty (tests set it).
  std::shared_ptr<const script::DayLoader> Loader;

 private:
  std::unique_ptr<drawer::day::Day> drawer;
  state::day::Day state;
};

}  // namespace game::scene
