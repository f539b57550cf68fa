// Draws the minigame into an inner screen of 150 x 184 phone units on the
// phone's display: the title with the high score, lives and prompt, or the
// play stage scrolled to its view with the meter and the clear text; and
// plays the minigame's sounds.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"
#include "game/util/fx.hpp"

namespace game::drawer::midnight::rovezodrawer {

namespace rs = state::midnight::rovezostate;

struct player {
  util::Animation drop, dead, jump, land;
  engine::Image current;
  std::string mode;
  engine::Result<void> load();
};

struct TestPictures;

class Rovezo {
 public:
  engine::Result<void> Update(const rs::Rovezo& copy);
  // A tick in which the controller made no update (the phone's menu or quit
  // question is open over it): the copy is kept and the inner screen follows
  // the resolution, but the death count, the runner's frames and the sounds
  // wait, so the game resumes where it stopped.
  void Hold(const rs::Rovezo& copy);
  void Draw(engine::Image& screen) const;

  // For tests: the sounds started by the last Update, the runner's
  // animation and the inner screen.
  const std::vector<std::string>& Played() const { return played; }
  const std::string& PlayerMode() const { return player_.mode; }
  int PlayerFrame() const;
  std::int64_t DeathTicks() const { return deathTick.Elapsed(); }
  const engine::Image& InnerScreen() const { return innerScreen; }

 private:
  friend engine::Result<std::shared_ptr<Rovezo>> NewRovezo();
  // Tests put pictures of their own in place of the loaded ones.
  friend struct TestPictures;
  engine::Result<void> updateFX();
  engine::Result<void> play(const std::string& name);
  void updatePlayer();
  void followResolution();
  void drawIndex(engine::Image& dst) const;
  void drawSpace(engine::Image& dst) const;
  void drawBoots(engine::Image& dst) const;
  void drawMeter(engine::Image& dst) const;
  void drawStageClear(engine::Image& dst) const;
  void drawLives(engine::Image& dst, double x, double y) const;

  rs::Rovezo state;
  engine::Image innerScreen;
  std::string lastResolution;
  engine::Image menu;
  player player_;
  engine::Image lifeAlive, lifeDead, flowerAlive, flowerDead, boots, fingerBeforeShot, fingerAfterShot, orihaNormal,
      orihaTilted;
  util::Animation paper;
  std::map<std::string, util::FX> fxMap;
  tick::Tick deathTick;
  // The sound request played last: a stage that is not updated (the phone's
  // menu is open) still shows it pending, and it must not play again.
  std::shared_ptr<const rs::Stage> fxStage;
  std::int64_t fxUpdate = -1;
  engine::Face font;
  std::vector<std::string> played;
};

engine::Result<std::shared_ptr<Rovezo>> NewRovezo();

// "0007cm" on the title; "00123㎝" on the meter.
std::string HighScoreText(int cm);
std::string MeterText(int cm);

}  // namespace game::drawer::midnight::rovezodrawer
