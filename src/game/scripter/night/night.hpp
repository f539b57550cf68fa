// The night-script interpreter: the main script and the misc script of scold
// interludes, the answer candidates of each whispered line, and the judgement
// of the player's answers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/resource/ids.hpp"
#include "game/savedata/scriptkey.hpp"
#include "game/script/loader.hpp"
#include "game/scripter/core.hpp"

namespace game::scripter::night {

inline constexpr int labelTypeSkit = 0;
inline constexpr int labelTypeLabel = 1;
inline constexpr int labelTypeMisc = 2;
inline constexpr int labelTypeIf = 3;

// Unasked answers in a row that pass without the "noisy" scold.
inline constexpr std::int64_t ALLOWED_ANSWER_COUNT_MAX = 2;

// An answer word of the current line; "nop" (allowed) stands for silence.
struct Candidate {
  resource::CandidateID ID;
  bool IsAllowed = false;
  bool operator==(const Candidate&) const = default;
};

// Adds a reason to the night's scold record and gives its status after that
// (0 after the first offence, 1 after the second).
using ScoldAdder = std::function<int(const resource::ScoldReason& reason)>;

struct AnswerResult {
  bool Dead = false;
  resource::ScoldReason Reason;
};

class Night {
 public:
  std::string Name;  // night_<Name>.csv
  std::shared_ptr<const script::NightLoader> Loader;
  std::string Lang;
  std::shared_ptr<const script::Tables> Tables;
  std::string CurrentSkitID;
  std::vector<Candidate> Candidates;
  bool ShouldAnswer = false;
  bool IsQuestion = false;
  std::int64_t AnswerCount = 0;
  resource::ScoldReason ScoldReason;
  std::string Cake;
  std::vector<std::string> Actions;
  std::int64_t CurrentMiscID = -1;
  bool IsUndead = false;
  std::vector<savedata::ScriptKey> Backlog;

  // Reads the main and the misc script and makes their labels anew; either
  // loading error is returned unchanged.
  engine::Result<void> Load();

  // An instant night command type; built-ins run first.
  template <class T, class F>
  void Register(F handler) {
    static_assert(!T::kContinuous, "night handlers are for instant commands");
    EnsureHandlers();
    handlers_->template Add<T>(std::move(handler), true);
  }
  // "first_time" is built in; the night mode adds "survived", "has_object".
  void RegisterIfCondition(std::string predicate, Condition test);

  // Runs to the next whispered line or wait (false), or to the end of the
  // main script or a death in it (true).
  bool Exec();
  bool Next();

  script::NightContinuous Current() const;
  std::int64_t CurrentID() const;
  bool PlayingMisc() const { return CurrentMiscID != -1; }

  // Judges the answer to the line just finished (empty: silence) and moves on.
  AnswerResult Answer(const resource::CandidateID& answer, bool timing_ok, const ScoldAdder& scolds);

  std::optional<script::GoTo> DefaultDestination() const { return main_.DefaultDestination(); }
  void Watch() const;

  const std::vector<script::NightScript>& Scripts() const { return *main_.scripts; }
  const std::vector<script::NightScript>& MiscScripts() const { return *misc_.scripts; }

 private:
  void EnsureHandlers();
  std::string ScriptName() const { return "night " + Name; }
  void RunBuiltin(const script::NightScript& cmd);
  void JumpCommand(const script::Jump& cmd);
  void JumpToSkit(const std::string& id);
  void JumpMisc(const std::string& id, const std::string& option);
  void ChangeCakeAfterDie();
  bool FirstTime() const;

  Program<script::NightScript> main_;
  Program<script::NightScript> misc_;  // its labels are kept in main_'s map
  std::int64_t currentID_ = 0;
  std::int64_t lastContinuousID_ = 0;
  std::string skitIDOnLastContinuous_;
  std::int64_t originID_ = 0;
  bool isList_ = false;
  std::map<resource::CandidateID, bool> listSelectedMap_;
  std::string originalCake_;
  std::vector<std::string> originalActions_;
  std::shared_ptr<Handlers<script::NightScript>> handlers_;
};

}  // namespace game::scripter::night
