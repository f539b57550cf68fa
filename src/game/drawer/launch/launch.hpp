// Draws the language menu and plays its hover and submit sounds.
#pragma once

#include <map>
#include <string>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/state/launch/launch.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"

namespace game::drawer::launch {

// Call Update before drawLanguageMenu, which reads the hover state and animations that it leaves.
class Launch {
 public:
  engine::Result<void> Update(const std::string& selectedLanguage, const std::string& hoveredOptionID);
  void drawLanguageMenu(engine::Image& screen) const;

 private:
  friend engine::Result<Launch> NewLaunch();
  void playFX() const;

  // Goes from "landing_end" to "language" on the first selection, and Update does not take it
  // back.
  tick::State submit;
  state::launch::Launch state;
  tick::State hoveredOptionID;
  engine::Face font;
  // Keyed by language ID; filled by NewLaunch.
  std::map<std::string, util::Animation> backgroundMap;
};

engine::Result<Launch> NewLaunch();

}  // namespace game::drawer::launch
