// The night's rules: whispered lines, the floating answer boxes and the
// judgement of the player's answers, scolds, death and game over, skip and
// pause, the intro screen. The interpreter runs inside Update; the drawer
// reads a full copy every tick.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/error.hpp"
#include "game/layout/day/day.hpp"
#include "game/layout/night/night.hpp"
#include "game/resource/ids.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/records.hpp"
#include "game/script/loader.hpp"
#include "game/scripter/night/night.hpp"
#include "game/tick/tick.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace game::state::night {

// Ticks of the dying phase before the game-over screen.
inline constexpr std::int64_t DYING_DURATION = 70;
// Game-over ticks before the reset button takes a click.
inline constexpr std::int64_t GAMEOVER_RESET_DELAY = 45;
// Ticks of the intro screen's fade once the player starts.
inline constexpr std::int64_t INTRO_FADE_DURATION = 45;
// FullyVisible ticks after which the mouth stops.
inline constexpr std::int64_t TALKING_DURATION_MAX = 40;

using WhisperStatus = int;
inline constexpr WhisperStatus FloatingIn = 0;
inline constexpr WhisperStatus FullyVisible = 1;
inline constexpr WhisperStatus FloatingOut = 2;
inline constexpr WhisperStatus NoText = 3;
// "FloatingIn", "FullyVisible", "FloatingOut", "NoText", else "Unknown".
std::string WhisperStatusString(WhisperStatus s);

using DeathStatus = int;
inline constexpr DeathStatus DeathStatusAlive = 0;
inline constexpr DeathStatus DeathStatusShifting = 1;
inline constexpr DeathStatus DeathStatusDying = 2;
inline constexpr DeathStatus DeathStatusGameover = 3;
// "alive", "shifting", "dying", "gameover", else empty.
std::string DeathStatusString(DeathStatus s);

using ExpressionVariant = int;
inline constexpr ExpressionVariant ExpressionWaiting = 0;
inline constexpr ExpressionVariant ExpressionVocal = 1;
inline constexpr ExpressionVariant ExpressionShut = 2;
// "Waiting", "Vocal", "Shut", else "Unknown".
std::string ExpressionVariantString(ExpressionVariant v);

struct Whisper {
  std::int64_t ID = 0;           // the interpreter position of the line
  std::u32string ShownMsg;       // code points shown so far
  std::string FullMsg;           // the line wrapped for display
  WhisperStatus Status = FloatingIn;
  tick::State StageTick;         // named after the status
  tick::Tick TotalTick;          // ticks since the line began
  std::int64_t WaitFrames = 0;   // ticks to wait for a line without text

  bool operator==(const Whisper&) const = default;
};

struct Answer {
  resource::CandidateID ID;  // empty: not answered yet
  WhisperStatus Timing = FloatingIn;

  bool operator==(const Answer&) const = default;
};

struct Death {
  DeathStatus Status = DeathStatusAlive;
  tick::State Tick;  // named after the status once no longer alive
  resource::ScoldReason Reason;

  // The death timer, once per tick of the main branch.
  void update();

  bool operator==(const Death&) const = default;
};

class Night {
 public:
  tick::Tick Tick;
  windowstate::menustate::Menu Menu;
  bool IsLoaded = false;
  std::int64_t ID = 0;
  std::string ScriptName;
  bool IsIntro = false;
  tick::State IntroTick;  // "" then "fading"
  savedata::Scolds Scolds;
  scripter::night::Night Scripter;
  tick::State CakeTick;  // named after Scripter.Cake
  night::Whisper Whisper;
  night::Answer Answer;
  std::vector<layout::night::Candidate> CandidatePositions;
  // The screen width the boxes are in pixels of (the settings page can
  // change it in the middle of a line).
  int CandidatesWidth = 0;
  night::Death Death;
  bool IsSkipping = false;
  bool IsPaused = false;
  // A copy of the goto row (or the quit's own), never a reference into the
  // interpreter's commands: the drawer's copies must stand alone.
  std::optional<script::GoTo> Destination;
  std::optional<windowstate::confirmstate::Confirm> ExitConfirm;
  util::fontutil::Layout CandidateSize = util::fontutil::LAYOUT_LARGE;
  bool ShouldRestart = false;
  tick::State FXTick;
  layout::day::HeaderNav HoveredIntroNav;
  layout::night::PauseNav HoveredPauseNav;

  // Where the script is read from; the asset tree when empty (tests set it).
  std::shared_ptr<const script::NightLoader> Loader;

  Night() = default;
  // Handlers registered by Load point at this object: a copy (the drawer's)
  // never runs the script, and a moved-from or copied state must be loaded
  // afresh before it plays.
  Night(const Night&) = default;
  Night& operator=(const Night&) = default;

  // Called every tick; loads the script and the record's part once.
  engine::Result<void> Load(savedata::Data& record);
  void Save(savedata::Data& record) const;
  engine::Result<void> Update();

  // 4 while skipping, else 0 while paused, else 1.
  std::int64_t Speed() const;
  // "a", "b" or empty, from the owned jewellery box.
  std::string EarringVariant() const;

  // The cursor for the game's drawn cursor and the boxes: the visibility flag
  // and the gamepad cursor while a gamepad is in use, else the mouse.
  std::tuple<bool, std::int64_t, std::int64_t> CursorPosition() const;
  bool IsControllable() const;
  bool IsSkipButtonHovered() const;
  bool IsPauseButtonHovered() const;
  bool IsDying() const;
  bool IsResetHovered() const;
  resource::CandidateID GetHoveredCandidate() const;
  ExpressionVariant GetExpressionVariant() const;
  int LettersPerRow() const;
  int FloatInTicksPerLetter() const;
  std::int64_t FloatInDuration() const;
  std::int64_t FloatOutDuration() const;

  bool IsGamepadCursorVisible() const { return isGamepadCursorVisible; }
  std::int64_t GamepadCursorX() const { return gamepadCursorX; }
  std::int64_t GamepadCursorY() const { return gamepadCursorY; }
  const savedata::ObjectMap& ObjectMap() const { return objectMap; }
  const std::map<resource::FaceID, bool>& Survivors() const { return survivors; }

 private:
  // Script and answers.
  bool executeScript();
  void updateScript();
  void forwardAfterWhisper();
  void updateCandidate();
  void submitAnswer();
  void registerEvents();
  // Whispers.
  void replaceWhisper();
  bool updateWhisper();
  std::string getFullMsg(const script::NightContinuous& row) const;
  std::pair<std::u32string, bool> getShownMsg(std::int64_t n) const;
  bool shouldFloatOutWhisper() const;
  bool isTalking() const;
  // Death.
  void die(const resource::ScoldReason& reason);
  void updateDeath();
  // Controls, intro and pause.
  void updateControl();
  void updateGamepadCursor();
  void handleExitConfirm();
  engine::Result<void> updateIntro();
  engine::Result<void> updateHoveredIntroNav();
  engine::Result<void> updatePause();
  void updateHoveredPauseNav();

  bool isGamepadCursorVisible = false;
  std::int64_t gamepadCursorX = 0;
  std::int64_t gamepadCursorY = 0;
  savedata::ObjectMap objectMap;
  std::map<resource::FaceID, bool> survivors;
};

}  // namespace game::state::night
