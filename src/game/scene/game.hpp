// The game object handed to the engine's run loop, and the pieces of the
// fatal end shared with the entry point.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/fault.hpp"
#include "engine/run.hpp"
#include "game/scene/scenemanager.hpp"

namespace game::scene {

inline constexpr const char* TITLE = "ORIHA";
inline constexpr const char* VERSION = "V1.0.2";

class Game : public engine::Game {
 public:
  // The scene manager's scenes.
  explicit Game(SceneFactory make = MakeScene);
  ~Game() override;

  engine::Result<void> Update() override;
  void Draw(engine::Image& screen) override;
  void Layout(int outside_width, int outside_height, int* screen_width, int* screen_height) override;

  // None until the first Update.
  std::unique_ptr<scene::SceneManager> SceneManager;

 private:
  engine::Result<void> update();
  SceneFactory make;
};

// Follows the screen-mode and resolution settings: the window first takes
// the size of the resolution in use, then the resolution is recomputed from
// the monitor (full screen) or the windowed choice.
void applyScreenSettings();

// Monitor width applyScreenSettings uses in place of the platform's when
// above 0 (tests stand in monitors the headless driver cannot have).
extern int MonitorWidthOverride;

// Writes the abnormal-end marker, unless the end would only bring back the
// automatic save the manager's live record was resumed from
// (SceneManager::AutosaveToHoldBack); a failure is only logged.
void noteAbnormalEnd(const SceneManager* manager = nullptr);

// "panic: <fault>" and one "======> depth: file:line" line per active call.
std::string panicReport(const engine::FaultReport& report);

// The trap's end: marker, report in the error box and the log, exit code 1.
[[noreturn]] void recovery(const engine::FaultReport& report, const SceneManager* manager);

// Reads the five window icons (pattern with one {} for 0 to 4) and hands
// them to the window; on the first failure none is set.
engine::Result<void> setIcon(std::string_view pattern = "images/icons/icon-{}.png");

}  // namespace game::scene
