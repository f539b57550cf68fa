// Draws the midnight scene from its copy of the phone state: the desk with
// the calendar and the collected objects, the phone held by the avatar, the
// display frame with clock and date, the home icons or the top screen's
// page and footers, the navigation entries, the fades, the system menu and
// the quit question. Plays the sounds the state asks for.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/savedata/savedata.hpp"
#include "game/state/midnight/midnight.hpp"
#include "game/util/animation.hpp"
#include "game/util/fx.hpp"
#include "game/util/timefmt.hpp"
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"
#include "game/windowdrawer/menudrawer/menudrawer.hpp"

namespace game::drawer::midnight {

namespace rovezodrawer {
class Rovezo;
}

using lightMode = std::string;

struct object {
  engine::Image normal;
  engine::Image selected;
};

// Each a small mark on a phone-sized layer: kept trimmed to the mark.
struct rootIcon {
  util::Frame badge;
  util::Frame cursor;
  util::Animation icon;
};

struct displayAssets {
  engine::Image battery, bg, header, footer, overlay;
  std::map<std::string, engine::Image> letters;
  engine::Image rodovBackground, rodovHeader, rodovDecoration;
  engine::Image scrollBarUpIcon, scrollBarDownIcon, scrollBarTrack;

  engine::Result<void> load(const std::string& weekday);
};

// The scroll thumb's top and bottom on the 142-unit track.
struct Thumb {
  int Top = 0;
  int Bottom = 0;
  bool operator==(const Thumb&) const = default;
};
Thumb ScrollThumb(int total, int shown, int offset);

// "(A) Select" while a pad is in use; the label alone otherwise.
std::string addGamepadButtonToFooterLabel(bool usingGamepad, const std::string& gamepadType, int position,
                                          const std::string& label);

class Midnight {
 public:
  engine::Result<void> Update(const state::midnight::Midnight& s);
  void Draw(engine::Image& screen) const;

  // What tests look at.
  const util::Time& StoryTime() const { return time; }
  const state::midnight::Midnight& State() const { return state; }
  const std::map<std::string, util::FX>& Sounds() const { return fxMap; }
  const util::Animation& Outro() const { return outro; }
  const util::Animation& ZadStopAnimation() const { return zadStop; }
  const util::Animation& ZadSleepMark() const { return zadSleepMark; }
  const std::map<state::midnight::Mode, rootIcon>& RootIcons() const { return rootIconMap; }
  const rovezodrawer::Rovezo* Minigame() const { return rovezo.get(); }

 private:
  friend engine::Result<Midnight> NewMidnight(const std::string& id);

  engine::Result<void> updateBackground();
  void updateLight();
  engine::Result<void> updateZad();
  engine::Result<void> updateAtonementHandmirror();
  engine::Result<void> updateFX();
  void updateRoot();
  void updateOutro();

  void drawBackground(engine::Image& screen) const;
  void drawAtonementHandmirror(engine::Image& screen) const;
  void drawOutro(engine::Image& screen) const;
  void drawPhone(engine::Image& screen) const;
  void drawZad(engine::Image& screen) const;
  void drawRoot(engine::Image& screen) const;
  void drawNavs(engine::Image& screen) const;
  void drawFade(engine::Image& screen) const;
  void drawNormalDisplay(engine::Image& screen) const;
  void drawFooter(engine::Image& screen) const;
  void drawClock(engine::Image& screen) const;

  bool hasAtonementMirror() const;
  bool isFadingOut() const { return state.FadeTick.GetState() == "out"; }

  // The minigame's drawer joins here: made with the phone's drawer, updated
  // and drawn while the minigame's screen is on top.
  engine::Result<void> initRovezo();
  engine::Result<void> updateRovezo();
  void drawRovezo(engine::Image& screen) const;

  state::midnight::Midnight state;
  util::Time time;
  std::shared_ptr<rovezodrawer::Rovezo> rovezo;
  // The controller and its tick at the last minigame update: while they stay
  // the same the phone held the minigame still.
  std::shared_ptr<const state::midnight::rovezostate::Rovezo> lastRovezo;
  std::int64_t lastRovezoTick = 0;
  std::optional<windowdrawer::menudrawer::Menu> menu;
  engine::Image background, calendar, phone;
  std::map<lightMode, util::Animation> lightMap;
  engine::Face font;
  std::optional<windowdrawer::confirmdrawer::Confirm> exitConfirm;
  std::map<std::string, engine::Image> zadMap;
  util::Animation zadStop, zadSleepMark;
  std::map<std::string, engine::Image> atonementHandmirrorMap;
  util::Animation atonementHandmirrorStop, atonementHandmirrorOutro;
  std::map<savedata::ObjectMapKey, object> objectMap;
  util::Animation outro;
  std::map<state::midnight::Mode, rootIcon> rootIconMap;
  std::map<std::string, util::FX> fxMap;
  int lastHoveredNav = 0;
  displayAssets assets;
};

// Loads everything for a day; the first failure is returned unwrapped.
engine::Result<Midnight> NewMidnight(const std::string& id);

}  // namespace game::drawer::midnight
