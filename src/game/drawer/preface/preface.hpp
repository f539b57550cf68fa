// Draws the preface: the abnormal-end question, the content notice, the
// background and the two logos, and plays each logo's sound.
#pragma once

#include <optional>
#include <vector>

#include "engine/audio.hpp"
#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/state/preface/preface.hpp"
#include "game/util/animation.hpp"
#include "game/util/fx.hpp"
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"

namespace game::drawer::preface {

// The StepTick count from which the notice and each logo are drawn.
inline constexpr std::int64_t LOGO_APPEARS_AT = 3;

struct logo {
  util::Animation intro;
  util::Animation loop;
  void update();
  const util::Animation& current() const { return intro.Over() ? loop : intro; }
};

class Preface {
 public:
  engine::Result<void> Update(const state::preface::Preface& s);
  void Draw(engine::Image& screen) const;
  // Stops the logo sound still playing.
  void Close();
  const engine::audio::Player& PlayingFX() const { return playingFX; }

 private:
  friend engine::Result<Preface> NewPreface();

  state::preface::Preface state;
  std::optional<windowdrawer::confirmdrawer::Confirm> confirm;
  engine::Face font;
  util::Animation background;
  std::vector<logo> logos;
  std::vector<util::FX> fxs;
  engine::audio::Player playingFX;
};

engine::Result<Preface> NewPreface();

}  // namespace game::drawer::preface
