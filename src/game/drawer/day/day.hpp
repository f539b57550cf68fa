// Draws the day scene and plays its sounds from a copy of the day state: the
// room with its survivors, items and standing characters, the header, the
// dialogue footer and backlog, the give-item windows, interrupts, cut-ins,
// the intro card and the open scene. Every picture is loaded once per key
// and kept for the drawer's life; a restart after a death makes a new drawer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/cake/cake.hpp"
#include "game/layout/day/day.hpp"
#include "game/resource/ids.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savedata.hpp"
#include "game/state/day/day.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"
#include "game/util/fx.hpp"
#include "game/util/input/input.hpp"
#include "game/util/multicolor.hpp"
#include "game/util/sprite.hpp"
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"
#include "game/windowdrawer/menudrawer/menudrawer.hpp"

namespace game::drawer::day {

// What the scene read under the cursor before the state's update.
struct Input {
  resource::FaceID HoveredSD;
  resource::ItemID HoveredItem;
  bool operator==(const Input&) const = default;
};

struct sdKey {
  resource::FaceID face;
  std::string variant;
  auto operator<=>(const sdKey&) const = default;
};

struct sdImage {
  engine::Image normal;
  engine::Image highlighted;
};

using itemImage = sdImage;

struct spriteKey {
  std::string character;
  std::string variant;
  std::string expression;
  auto operator<=>(const spriteKey&) const = default;
};

struct face {
  engine::Image current;
  util::Animation normal;
  util::Animation blink;
};

struct cutin {
  util::Animation normal;
  std::optional<util::Animation> shut;
  tick::Tick shutTick;
};

struct pod {
  engine::Image errorNormal;
  engine::Image errorHighlighted;
  util::Animation playingNormal;
};

// Frame lengths of the shift pictures: the interrupt's four parts.
std::vector<int> shiftFrameLengths();

class Day {
 public:
  // One tick with a fresh copy of the updated state and the hover input.
  engine::Result<void> Update(const state::day::Day& s, const Input& in);
  void Draw(engine::Image& screen) const;

  // What tests look at.
  const state::day::Day& State() const { return state; }
  const tick::Tick& Ticks() const { return tick; }
  const std::map<resource::FaceID, savedata::Survivor>& DisplayedSurvivors() const { return survivors; }
  std::string ConfirmHead() const { return confirmHeadMct.FullMessage(); }
  std::string ConfirmSub() const { return confirmSubMct.FullMessage(); }
  std::string ResultText() const { return resultMct.FullMessage(); }
  bool HasIntroBG() const { return introBG.has_value(); }
  bool HasCutIn() const { return cutin_.has_value(); }
  const std::vector<double>& PhoneOffsetRadians() const { return phoneOffsetRadians; }
  const tick::State& GameOverTick() const { return gameOverTick; }
  const cake::Cake& OpenCake() const { return openCake; }
  std::size_t LoadedSprites() const { return spriteMap.size(); }

  // Left edge of the item pop-up in screen pixels.
  static std::int64_t getPopupLeftX(const resource::Item& item);
  // The hover jitter in screen pixels, drawn anew each frame.
  static std::pair<int, int> getHoverOffset();
  // Colours of the day's numbers.
  static engine::Color getAppealColor(int appeal);
  static engine::Color getHealthColor(int health);

 private:
  friend engine::Result<Day> NewDay(const state::day::Day& s);

  // Update steps.
  void playUIFX(const state::day::Day& next) const;
  void playScriptFX() const;
  void updateIntro();
  engine::Result<void> updateHeader();
  engine::Result<void> updateSurvivorFaces();
  void blinkFace(const resource::FaceID& id, int cycle);
  void updateSurvivorParameters();
  engine::Result<void> updateInventory();
  engine::Result<void> loadSDs();
  engine::Result<void> updateCharacters();
  void updateShift();
  engine::Result<void> updateOpen();
  engine::Result<void> updateOriha(bool talking);
  void updateBackground();
  void updateFooter();
  void updateIcons();
  void updatePhoneEffect();
  void playVoice();
  engine::Result<void> updateResult();
  engine::Result<void> updateConfirm();
  engine::Result<void> updateCutIn();
  engine::Result<face> newFace(const resource::FaceID& id) const;

  // Drawing steps.
  void drawIntro(engine::Image& screen) const;
  void drawShift(engine::Image& screen) const;
  void drawOpen(engine::Image& screen) const;
  void drawBackground(engine::Image& screen) const;
  void drawSDs(engine::Image& screen, const engine::DrawImageOptions& room) const;
  void drawInventory(engine::Image& screen, const engine::DrawImageOptions& room) const;
  void drawDraggedSD(engine::Image& screen, const engine::DrawImageOptions& room) const;
  void drawPod(engine::Image& screen, const engine::DrawImageOptions& opts) const;
  void drawPopup(engine::Image& screen, const engine::DrawImageOptions& room) const;
  void drawPopupText(engine::Image& screen, const resource::Item& item) const;
  void drawCharacters(engine::Image& screen) const;
  void drawCutIn(engine::Image& screen) const;
  void drawHeader(engine::Image& screen) const;
  void drawHeaderOptions(engine::Image& screen) const;
  void drawHeaderSurvivors(engine::Image& screen) const;
  void drawFooter(engine::Image& screen) const;
  void drawDialogue(engine::Image& screen) const;
  void drawNameMsg(engine::Image& screen, const script::Say& line) const;
  void drawFullMsg(engine::Image& screen, const script::Say& line) const;
  void drawIcons(engine::Image& screen) const;
  void drawHoveredIconText(engine::Image& screen, const std::string& name) const;
  void drawFooterGamepadButtons(engine::Image& screen, bool skip, bool backlog) const;
  void drawResult(engine::Image& screen) const;
  void drawConfirm(engine::Image& screen) const;
  void drawInterrupt(engine::Image& screen) const;
  void drawBacklog(engine::Image& screen) const;

  // Helpers.
  void quake(engine::DrawImageOptions& opts) const;
  std::int64_t getSlideOffsetX(const std::string& character) const;
  bool isCharacterTalking(const std::string& name) const;
  std::string variantOf(const std::string& id) const;
  // The name shown for a face or speaker: the name once known, else "???".
  std::string shownName(const std::string& id, const std::string& name) const;
  engine::Color getConfirmOptionColor(const layout::day::ConfirmOption& option) const;
  engine::Result<std::pair<util::MulticolorText, util::MulticolorText>> getConfirmMct() const;
  engine::Result<util::MulticolorText> getResultMct(const script::PickOption& option) const;
  util::MulticolorText newMct() const;
  // Dialogue layout by the open scene and the backlog.
  int dialogueFontLayout() const;
  int dialogueMainWidth() const;
  std::int64_t dialogueTopY() const;
  std::pair<double, double> dragPosition() const;

  state::day::Day state;
  Input input;
  engine::Face font;
  tick::Tick tick;
  std::optional<util::Animation> introBG;
  engine::Image header;
  std::map<resource::FaceID, face> faceMap;
  engine::Image background;
  engine::Image backlogBG;
  std::map<resource::ItemID, itemImage> itemMap;
  pod smallpod;
  std::map<spriteKey, util::Sprite> spriteMap;
  std::map<sdKey, engine::Image> lineMap;
  tick::State slideTick;
  engine::Image popup;
  std::map<sdKey, sdImage> sdMap;
  engine::Image normalBubble;
  tick::State bgTick;
  util::Animation normalFooter;
  util::Animation openedFooter;
  util::Animation indicator;
  std::vector<double> phoneOffsetRadians;
  util::Icon backlogIcon, skipIcon, xIcon, leftIcon, rightIcon;
  std::map<util::input::GamepadType, util::input::GamepadIcon> gamepadXIcon, gamepadYIcon, gamepadRSIcon;
  windowdrawer::menudrawer::Menu menu;
  tick::State gameOverTick;
  util::Animation deathMask;
  engine::Image confirmWindow;
  std::map<layout::day::ConfirmOption, util::Animation> confirmOptionBG;
  util::MulticolorText confirmHeadMct, confirmSubMct;
  std::optional<windowdrawer::confirmdrawer::Confirm> exitConfirm;
  util::MulticolorText resultMct;
  engine::Image resultWindow;
  std::map<std::string, util::Animation> shiftAnimation;
  cake::Cake openCake;
  util::SlideEffect orihaSlideEffect;
  std::optional<struct cutin> cutin_;
  std::string lastCutin;
  std::map<resource::FaceID, savedata::Survivor> survivors;
  util::FX survivorVoice;
  util::FX orihaVoice;
  util::FX swallowFX;
  util::FX squeezeFX;
  tick::State voiceTick;
  std::string lastHoveredFooterIcon;
  layout::day::HeaderNav lastHoveredHeaderNav;
  resource::ItemID lastHoveredItem;
  resource::FaceID lastHoveredSD;
};

// A drawer for the state just after its Load.
engine::Result<Day> NewDay(const state::day::Day& s);

}  // namespace game::drawer::day
