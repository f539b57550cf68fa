// Draws the opening narration's pictures and typed text and plays the voice
// blips while it types.
#pragma once

#include <map>
#include <string>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/state/intro/intro.hpp"
#include "game/util/animation.hpp"
#include "game/util/fx.hpp"

namespace game::drawer::intro {

inline constexpr std::int64_t FRAME2_TEXT_CY = 155;

class Intro {
 public:
  engine::Result<void> Update(const state::intro::Intro& s);
  void Draw(engine::Image& screen) const;

 private:
  friend engine::Result<Intro> NewIntro();
  void drawFrame(engine::Image& screen, const std::string& name, double dy) const;

  state::intro::Intro state;
  engine::Face font;
  std::map<std::string, util::Animation> frames;
  tick::Tick voiceTick;
  util::FX survivorVoice;
};

engine::Result<Intro> NewIntro();

}  // namespace game::drawer::intro
