// The day-script interpreter: the execution model shared by all scripts plus
// the day's branches (whom to talk to, which item to give, judging) and the
// rebuilding of a day from its saved backlog.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/resource/ids.hpp"
#include "game/savedata/scriptkey.hpp"
#include "game/script/loader.hpp"
#include "game/scripter/core.hpp"

namespace game::scripter::day {

inline constexpr int labelTypeLabel = 0;
inline constexpr int labelTypeSkit = 1;
inline constexpr int labelTypeIf = 2;

using BranchState = int;
inline constexpr BranchState BranchStateNone = 0;
inline constexpr BranchState BranchStateSelecting = 1;
inline constexpr BranchState BranchStatePicking = 2;

struct UniquePickOption {
  resource::FaceID Face;
  resource::ItemID Item;
  bool operator==(const UniquePickOption&) const = default;
};

class Day {
 public:
  std::string Name;  // the script's name: day_<Name>.csv
  std::shared_ptr<const script::DayLoader> Loader;
  std::string Lang;
  std::shared_ptr<const script::Tables> Tables;
  std::string CurrentSkitID;
  std::vector<savedata::ScriptKey> Backlog;
  day::BranchState BranchState = BranchStateNone;
  script::PickOption PickOption;
  std::map<resource::FaceID, bool> TalkedCharas;
  bool IsFlashing = false;

  // Reads the script and makes its labels anew; a loading error is returned
  // unchanged.
  engine::Result<void> Load();

  // An instant day command type; in_history: the handler also runs for
  // commands replayed from the backlog by Resume.
  template <class T, class F>
  void Register(bool in_history, F handler) {
    static_assert(!T::kContinuous, "day handlers are for instant commands");
    EnsureHandlers();
    handlers_->template Add<T>(std::move(handler), in_history);
  }
  // "talked_to" is built in; the day mode adds "survived", "killed", "flag".
  void RegisterIfCondition(std::string predicate, Condition test);

  // Runs to the next continuous command (false), or to the end, a death or
  // a goto (true).
  bool Exec();
  bool Next();

  // The line or interrupt the player is at, none before any.
  const script::DayScript* Current() const;
  std::int64_t CurrentID() const { return lastContinuousID_ != 0 ? lastContinuousID_ : currentID_; }
  // The line at CurrentID or the nearest before it.
  std::optional<script::Say> LastSay() const;
  std::optional<script::Say> At(const savedata::ScriptKey& key) const;

  bool IsTalkable(const resource::FaceID& face) const;
  std::vector<UniquePickOption> UniquePickOptions() const;
  void SubmitSelect(const resource::FaceID& face);
  void SubmitPick(const resource::FaceID& face, const resource::ItemID& item);
  void SubmitJudge(const std::string& target);

  // Rebuilds the day from Backlog; on a restart first cuts it after the first
  // continuous command that follows the first cue. The day then rests where
  // the run of the last key left it: one that a handler moved onto a death
  // or a goto that did not run goes on after that command.
  void Resume(bool restart);
  // How much of a saved backlog is a path of this script: `keys`, the number
  // of its keys, from the first, that the runs of a new day could have
  // appended one after another, whichever way the player chose and the
  // tests went (all of them when every key follows); `rests`, whether all
  // follow and the day then waits for the player, as it does whenever the
  // game saves (at a stop, or where a run ended). A key outside the script
  // is a fault, as in Resume.
  struct Path {
    std::size_t keys = 0;
    bool rests = false;
  };
  Path Follows(const std::vector<savedata::ScriptKey>& backlog) const;

  std::optional<script::GoTo> DefaultDestination() const { return program_.DefaultDestination(); }
  void Watch() const;

  const std::vector<script::DayScript>& Scripts() const { return *program_.scripts; }

 private:
  void EnsureHandlers();
  std::string ScriptName() const { return "day " + Name; }
  // Runs one command; true when it is continuous (a stop).
  bool ExecSingle(bool in_history);
  void RunBuiltin(const script::DayScript& cmd, bool in_history);
  void SkitCommand(const script::Skit& cmd);
  void JumpCommand(const script::Jump& cmd);
  // Where a jump leaves the run: before the skit it names, so that the skit
  // runs next, or where it stands when it cannot jump (logged when `log`).
  std::int64_t JumpLanding(const script::Jump& cmd, bool log) const;
  // Where a run can stand once the handlers of the instant command at
  // currentID_ have run: both ways of an if, every target of a judge.
  std::vector<std::int64_t> Landings(const script::DayScript& cmd) const;
  // A run ends at the last command, a death or a goto (Exec).
  bool RunEndsAt(std::int64_t pos) const;
  // Whether the day waits for the player once the command at currentID_
  // has run: a stop, or a run that ends there.
  bool Rests(const script::DayScript& cmd) const;
  // The positions the next key can hold after the command at currentID_,
  // once its built-in handler has run.
  std::vector<std::int64_t> Successors(const script::DayScript& cmd) const;
  // The reaction labels of the current skit a choice can lead to: those of
  // the faces that can be talked to, or those of a give.
  std::vector<std::int64_t> ChoiceLabels() const;
  std::int64_t LabelOrStart(const LabelKey& key, std::string_view what);

  Program<script::DayScript> program_;
  std::int64_t currentID_ = 0;
  std::int64_t lastContinuousID_ = 0;
  std::shared_ptr<Handlers<script::DayScript>> handlers_;
};

}  // namespace game::scripter::day
