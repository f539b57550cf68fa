// The story scene's rules: typed dialogue, skip, backlog, picture actions,
// music requests, slides, the intro card and the two interactive endings.
// The interpreter runs inside Update; the drawer reads a copy every tick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/script.hpp"
#include "game/scripter/basic/basic.hpp"
#include "game/tick/tick.hpp"

namespace game::state::basic {

using constant::pixel::DayPixel;
using constant::pixel::DayPixelf;

inline constexpr int TICKS_PER_LETTER_NORMAL = 1;
inline constexpr int TICKS_PER_LETTER_OPEN = 2;
inline constexpr int BACKLOG_MOUSE_SCROLL_SPEED = 80;
inline constexpr int BACKLOG_GAMEPAD_SCROLL_SPEED = -80;
inline constexpr int BACKLOG_CLOSE_POSITION = 0;

inline constexpr int LETTERS_PER_ROW_NORMAL = 56;
inline constexpr int LETTERS_PER_ROW_OPEN = 44;

// Ticks of the finger ending: presses count from this count on, a miss
// shows for as long, a hit plays its outro for FINGER_OUTRO_DURATION.
inline constexpr int FINGER_PUSH_DURATION = 30;
inline constexpr int FINGER_OUTRO_DURATION = 180;
// Ticks of the squeeze ending's phases.
inline constexpr int SQUEEZE_HOLD_DURATION = 495;
inline constexpr int SQUEEZE_BLOOD_DURATION = 62;
inline constexpr int SQUEEZE_ATONEMENT_DURATION = 60;
inline constexpr int SQUEEZE_FADEOUT_DURATION = 90;
// Ticks of the scene's fade-out before it leaves.
inline constexpr int SCENE_FADE_DURATION = 30;

struct FingerState {
  tick::State PushTick;  // "", "push" or "outro"
  std::int64_t Cx = 0;   // logical screen pixels
  std::int64_t Cy = 0;
  bool IsLoaded = false;

  // Moves the finger by the left stick, six night units per tick at full
  // tilt, held inside the screen.
  void handleGamepad();
};

class Basic {
 public:
  bool IsLoaded = false;
  bool IsInitialExecuted = false;
  std::string ID;
  scripter::basic::Basic Scripter;
  tick::State FadeTick;
  DayPixelf SlideLength;
  script::BasicSlideDirection SlideDirection = script::BasicSlideDirectionLeft;
  DayPixelf SlideSpeed;
  bool IsSlideReset = false;
  std::string ShownMsg;
  bool IsBacklogVisible = false;
  DayPixel BacklogScrollPosition;
  bool IsSkipping = false;
  std::string Cake;
  std::vector<std::string> Actions;
  bool ShouldMessageFullyShown = false;
  std::vector<std::string> KnownCharacters;
  // The live record's map itself: an object command changes the record.
  savedata::ObjectMap* ObjectMap = nullptr;
  std::vector<savedata::Survivor> Survivors;
  script::LayoutType Layout;
  bool IsIntro = false;
  tick::State IntroTick;
  std::string IntroMessage;
  bool IsOpen = false;
  tick::State FXTick;
  std::int64_t SqueezeFrames = 0;
  std::string SqueezeStep;
  std::string SqueezeRoute;
  bool HasPostendBG = false;
  FingerState Finger;
  bool IsFooterIconsDisabled = false;
  // Where the script is read from; the asset tree when empty.
  std::shared_ptr<const script::BasicLoader> Loader;

  // Once per scene; the record must outlive the state.
  engine::Result<void> Load(savedata::Data& record);
  void Update();
  void Save(savedata::Data& record) const;
  void QuickSave(savedata::Data& record) const;

  // Where the scene goes, once the fade-out has run.
  std::optional<script::GoTo> Destination() const;
  // A finger or squeeze ending is current.
  bool IsAllCursorHidden() const;

  int LettersPerRow() const;
  std::string GetWrappedText(const script::Say& line) const;
  // "skip", "backlog" or empty.
  std::string GetHoveredFooterIcon() const;
  bool IsBacklogClosed() const;
  bool IsOrihaTalking() const;
  // The backlog's summed entry height in screen pixels.
  std::int64_t BacklogHeight() const { return backlogHeight; }
  // The script has run past its last command, or was left at it.
  bool IsScriptEnded() const { return scriptEnded; }

 private:
  void registerHandlers();
  void handleInput();
  void clickOnNormal();
  void advance();
  void updateBacklog();
  engine::Result<void> updateMusic();
  void updateDialogue();
  std::pair<std::string, bool> getShownMsg(const script::Say& line, std::int64_t n) const;
  void updateActions();
  void updateSlide();
  void updateIntro();
  void updateFinger();
  void updateSqueeze();
  void initBacklogHeight();
  void updateBacklogHeight();
  std::int64_t calcBacklogHeight(const script::Say& line) const;

  std::optional<script::Play> music;
  bool newMusicRegistered = false;
  // A failing request is retried every tick but logged once until it changes.
  bool musicFailureLogged = false;
  tick::State dialogueState;
  std::int64_t backlogHeight = 0;
  std::string chapter;
  std::optional<script::GoTo> destination;
  bool canGoToNextScene = false;
  bool scriptEnded = false;
};

}  // namespace game::state::basic
