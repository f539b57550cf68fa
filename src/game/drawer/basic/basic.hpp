// Draws the story scene and plays its sounds from a copy of the story state:
// the picture in its three layouts, the dialogue band, footer icons, the
// backlog, the intro card, the post-ending background, the finger and
// squeeze endings, and the fades.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/audio.hpp"
#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/cake/cake.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/state/basic/basic.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"
#include "game/util/fx.hpp"
#include "game/util/input/input.hpp"

namespace game::drawer::basic {

using constant::pixel::DayPixelf;

struct finger {
  engine::Image hovered;
  engine::Image pushed;
  util::Animation outro;
  engine::Result<void> load();
};

struct squeeze {
  std::optional<util::Animation> common;
  std::optional<util::Animation> blood;
  std::optional<util::Animation> atonement;
  util::Animation effect;
  util::Animation effectMask;
  util::FX fx;
  engine::audio::Player fxPlayer;
  tick::Tick fadeoutTick;
  engine::Image offscreen;
  engine::Result<void> load(const std::string& route);
};

struct postendBG {
  engine::Image far;
  engine::Image middle;
};

class Basic {
 public:
  // One tick with a fresh copy of the state.
  engine::Result<void> Update(const state::basic::Basic& s);
  void Draw(engine::Image& screen) const;

  // What tests look at.
  DayPixelf BoxOffset() const { return boxOffset; }
  const std::map<std::string, util::FX>& ScriptSounds() const { return fxMap; }
  bool IsSqueezeSoundPlaying() const { return bool(squeeze_.fxPlayer); }
  const std::string& LastHoveredFooterIcon() const { return lastHoveredFooterIcon; }

 private:
  friend engine::Result<Basic> NewBasic();

  void playUIFX(const state::basic::Basic& s) const;
  engine::Result<void> playScriptFX();
  void updateDialogue();
  void playVoice(const script::Say& line);
  void updateIcons();
  engine::Result<void> updateBox();
  engine::Result<void> updateFinger();
  engine::Result<void> updateSqueeze();
  engine::Result<void> updatePostendBG();

  void drawIntro(engine::Image& screen) const;
  void drawPostendBG(engine::Image& screen) const;
  void drawPic(engine::Image& screen) const;
  void drawDialogueBackground(engine::Image& screen) const;
  void drawDialogue(engine::Image& screen) const;
  void drawIcons(engine::Image& screen) const;
  void drawFinger(engine::Image& screen) const;
  void drawSqueeze(engine::Image& screen) const;
  void drawBacklog(engine::Image& screen) const;
  void drawFade(engine::Image& screen) const;

  // The layout of the dialogue text and the main column width in pixels.
  int textLayout() const;
  int dialogueMainWidth(int layout) const;
  bool isSkipHighlighted() const;
  // The name shown for a speaker: empty, the name, or the unknown-name text.
  std::string speakerName(const std::string& speakerID, engine::Color* color) const;

  state::basic::Basic state;
  engine::Face font;
  std::map<std::string, cake::Cake> cakeMap;
  util::Animation indicator;
  DayPixelf boxOffset;
  std::optional<util::Animation> introBG;
  util::Animation openedFooter;
  engine::Image backlogBG;
  struct finger finger_;
  struct squeeze squeeze_;
  util::Icon backlogIcon, skipIcon, xIcon;
  std::map<util::input::GamepadType, util::input::GamepadIcon> gamepadXIcon, gamepadYIcon;
  struct postendBG postendBG_;
  util::FX survivorVoice;
  util::FX orihaVoice;
  tick::State voiceTick;
  std::map<std::string, util::FX> fxMap;
  std::string lastHoveredFooterIcon;
};

engine::Result<Basic> NewBasic();

}  // namespace game::drawer::basic
