// The day scene's rules: the room of survivors, the dialogue driven by the
// day script, whom to talk to, giving items, interrupts, karaoke and the
// open scene, the backlog, the header menu and the restart after a death.
// The drawer gets a full copy every tick and only reads it.
//
// Fields with a leading small letter are the state's own bookkeeping; they
// are public so that the drawer's copy and the tests can read them, but only
// the state writes them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/layout/day/day.hpp"
#include "game/resource/ids.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/loader.hpp"
#include "game/script/script.hpp"
#include "game/scripter/day/day.hpp"
#include "game/tick/tick.hpp"
#include "game/util/timefmt.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace game::state::day {

using constant::pixel::DayPixel;

// Ticks of the fade-out before the scene leaves, and of the intro card after
// the click that ends it.
inline constexpr std::int64_t FADE_OUT_DURATION = 30;
inline constexpr std::int64_t INTRO_OUT_DURATION = 5;
inline constexpr double TICKS_PER_SECOND = 30.0;

inline constexpr int LETTERS_PER_ROW_NORMAL = 56;
inline constexpr int LETTERS_PER_ROW_OPEN = 44;

// Backlog: a wheel step, the gap above each entry and the panel's height,
// all in day units.
inline constexpr std::int64_t BACKLOG_SCROLL_STEP = 80;
inline constexpr std::int64_t BACKLOG_ENTRY_GAP = 25;
inline constexpr std::int64_t BACKLOG_VIEW_HEIGHT = 405;

// The give runs on this pick update after the confirmation.
inline constexpr std::int64_t SUBMIT_DURATION = 45;

// The open scene's black frame between two poses, in ticks.
inline constexpr std::int64_t BLACK_FRAME_DURATION = 15;

// Where a press may take something, and where a drag goes on (day units).
inline constexpr std::int64_t PICK_AREA_TOP = 56;
inline constexpr std::int64_t PICK_AREA_BOTTOM = 370;
inline constexpr std::int64_t DRAG_AREA_TOP = 56;
inline constexpr std::int64_t DRAG_AREA_BOTTOM = 390;
// The virtual pad cursor's limits (day units).
inline constexpr std::int64_t GAMEPAD_CURSOR_TOP = 56;
inline constexpr std::int64_t GAMEPAD_CURSOR_BOTTOM = 375;

// The four parts of the "shift" interrupt; the drawer plays them with the
// same lengths.
inline constexpr std::array<std::int64_t, 4> InterruptShiftDurations = {60, 40, 40, 60};

// Ticks an interrupt plays; a name outside the loader's list is a fault.
std::int64_t interruptDuration(std::string_view name);

// Karaoke sections in order and their length in bars; a bar is 1200/37 ticks.
inline constexpr std::array<std::string_view, 8> karaokeCues = {"intro", "1", "2", "interlude", "3", "4", "outro", "end"};
inline constexpr std::array<int, 8> karaokeBars = {2, 4, 4, 2, 4, 4, 2, 2};
inline constexpr double KARAOKE_TICKS_PER_BAR = 1200.0 / 37.0;
// The section is over after this many ticks (false for an unknown section).
bool isKaraokeOver(const tick::State& section);

// The current background; ScriptID tells the drawer when it changed.
struct BG {
  std::int64_t ScriptID = 0;
  std::string Name;
  script::BGEffect Effect;
  script::BGOption Option;
  bool operator==(const BG&) const = default;
};

// The slide of a standing character.
struct Slide {
  std::int64_t ScriptID = 0;
  std::string Target;
  std::string Way;
  std::string Direction;
  bool operator==(const Slide&) const = default;
};

// The item-giving choice of a pick branch.
struct PickState {
  resource::ItemID SelectedItem;
  resource::FaceID SelectedFace;
  bool IsConfirmed = false;
  tick::Tick SubmitTick;  // pick updates since the confirmation; 0 otherwise
  bool operator==(const PickState&) const = default;
};

// The drag of an item's or a survivor's room picture (at most one is set).
struct DragAndDropState {
  resource::FaceID Face;
  resource::ItemID Item;
  std::int64_t CursorOffsetX = 0;  // screen pixels: cursor minus the box's left edge
  std::int64_t CursorOffsetY = 0;
  std::int64_t SelectOverCursorX = 0;  // cursor when both choices were made; 0 until then
  std::int64_t SelectOverCursorY = 0;
  bool operator==(const DragAndDropState&) const = default;
};

// 0 no pick branch, 1 nothing chosen, 2 one chosen, 3 both chosen and
// awaiting confirmation, 4 confirmed.
using PickStatus = int;

// The pointer: shown flag and position in screen pixels.
struct Cursor {
  bool Shown = false;
  std::int64_t X = 0;
  std::int64_t Y = 0;
  bool operator==(const Cursor&) const = default;
};

class Day {
 public:
  tick::Tick tick;
  bool IsLoaded = false;
  std::optional<windowstate::confirmstate::Confirm> ExitConfirm;
  std::int64_t ID = 0;
  std::string ScriptName;
  bool IsIntro = false;
  tick::State IntroTick;
  bool IsBacklogVisible = false;
  DayPixel BacklogScrollPosition;
  std::int64_t backlogHeight = 0;
  windowstate::menustate::Menu MenuWindow;
  bool IsSkipping = false;
  util::Time Date;
  scripter::day::Day Scripter;
  tick::State dialogueState;
  std::string ShownMsg;
  tick::State karaokeTick;
  bool ShouldMessageFullyShown = false;
  day::BG BG;
  day::Slide Slide;
  std::optional<script::Play> music;
  bool newMusicRegistered = false;
  std::string LetterEffect;
  tick::State InterruptTick;
  script::Show Show;
  std::string CutIn;
  std::vector<std::string> KnownCharacters;
  std::vector<resource::FaceID> HiddenCharacters;
  std::vector<resource::FaceID> KilledCharas;
  std::map<resource::FaceID, tick::State> BlinkTickMap;
  std::string Chapter;
  bool IsOpen = false;
  std::string OpenExpression;
  std::string OpenPose;
  std::string Prey;
  tick::State poseTick;
  tick::State preyTick;
  tick::State FXTick;
  bool IsBlackFramePlaying = false;
  PickState Pick;
  DragAndDropState DragAndDrop;
  std::vector<savedata::Survivor> Survivors;
  std::vector<savedata::Item> Inventory;
  savedata::ItemEffect EffectInQueue;
  std::map<std::string, std::int64_t> flagMap;
  resource::FaceID PlayerCharacter;
  bool IsDead = false;
  bool isGamepadHeaderNavHovered = false;
  int headerNavCursorX = 0;
  int headerNavCursorY = 0;
  bool IsHeaderHidden = false;
  bool isGamepadCursorVisible = false;
  std::int64_t gamepadCursorX = 0;
  std::int64_t gamepadCursorY = 0;
  layout::day::ConfirmOption hoveredConfirmOption;
  tick::State FadeTick;
  std::optional<script::GoTo> destination;
  bool canGoToNextScene = false;

  // Where the script is read from; the asset tree when empty. Kept by the
  // scene across restarts.
  std::shared_ptr<const script::DayLoader> Loader;

  // Loads the day from the live record; a restart replays the backlog only
  // up to its restart point. The state must not move after this: the
  // script handlers point at it.
  engine::Result<void> Load(const savedata::Data& record, bool restart);
  // The day's part of the record at a scene change.
  void Save(savedata::Data& record) const;
  // The fuller copy of a slot save: the backlog to replay, the pending
  // effect and a snapshot.
  void QuickSave(savedata::Data& record) const;
  engine::Result<void> Update();

  // Where the day goes, once its fade-out is over.
  std::optional<script::GoTo> Destination() const;
  Cursor CursorPosition() const;
  std::vector<resource::FaceID> SurvivorIDs() const;
  std::pair<savedata::Survivor, bool> GetSurvivor(const resource::FaceID& id) const;
  bool HasMetaScreen() const;
  bool IsSuspended() const;

  day::PickStatus PickStatus() const;
  bool IsPickingItem() const;
  bool IsPickingFace() const;
  bool IsDraggingToItem() const;
  bool IsDraggingToFace() const;

  // Hit tests at the cursor; empty for nothing.
  resource::FaceID GetHoveredSD() const;
  resource::ItemID GetHoveredItem() const;
  std::string GetHoveredFooterIcon() const;  // "skip", "backlog"
  bool IsBacklogClosed() const;
  layout::day::HeaderNav GetHoveredHeaderNav() const;
  layout::day::ConfirmOption GetHoveredConfirmOption() const;

  // Dialogue.
  int LettersPerRow() const;
  std::string GetWrappedText(const script::Say& line) const;
  std::int64_t ticksPerLetter() const;
  std::pair<std::string, bool> getShownMsg(const script::Say& line, std::int64_t n) const;
  std::int64_t calcBacklogHeight(const script::Say& line) const;
  std::int64_t getMaxBacklogScrollPosition() const;

  // A count of the script's flag command.
  std::int64_t FlagCount(const std::string& name) const;

 private:
  void registerEvents();
  void judge();

  void updateIntro();
  void updateFade();
  void handleExitConfirm();
  void updateFace();
  engine::Result<void> updateMusic();

  engine::Result<void> handleInput();
  std::pair<bool, engine::Result<void>> clickOnUI();
  void selectNav(const layout::day::HeaderNav& nav);
  void clickOnNormal();
  void clickOnSelect();
  // Steps the interpreter past the current command, never past the end.
  void advance();

  void initBacklogHeight();
  void updateBacklogHeight();
  // Sums the backlog again when the screen width changed since it was summed.
  void fitBacklogHeight();
  void enableBacklog();
  void updateBacklog();
  void updateDialogue();

  engine::Result<void> updatePhases();
  void updateInterrupt();
  void updateKaraoke();
  void updateOpen();
  void updateOpenPose();

  void clickOnPick();
  void releaseOnPick();
  void updatePick();
  void updateSelectOverCursor();

  void updateGamepadHeaderNav();
  void updateGamepadCursor();

  // Replay of a saved backlog: each replayed effect command applies the
  // effect of the give before it, not the one pending when the backlog was
  // saved.
  void replayGiveLabel(const script::Label& label);
  bool isReplaying = false;
  std::int64_t replayedGives = 0;
  std::int64_t savedGives = 0;
  savedata::ItemEffect replayEffect;
  std::vector<savedata::ItemEffect> savedGiveList;
  // Restores the letter effect and karaoke timer of a slot.
  void restoreLetter(const savedata::DayLetter& letter);

 public:
  // The effect each give of the backlog queued, in backlog order.
  std::vector<savedata::ItemEffect> gives;
  // Where the next music hand-over starts its track, in ticks: a passage
  // loaded part-way goes on with its song.
  std::int64_t musicStartTicks = 0;

 private:
  // The first Exec of a load has run.
  bool isInitialExecuted = false;
  // The screen width backlogHeight was summed at, in pixels of that width.
  int backlogHeightWidth = 0;
};

}  // namespace game::state::day
