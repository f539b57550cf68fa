/*
 * Plays a night script one stop at a time: Exec runs instant commands until a whispered line or
 * wait, and Answer judges the reply to that stop and chooses what runs next. Two programs take
 * turns: while CurrentMiscID is -1 the main script moves by currentID_, otherwise Exec steps
 * CurrentMiscID through the misc script. An offence can send the run into a misc section, and the
 * jump "origin" brings it back with the saved cake and actions. Load comes first, because running
 * reads the rows and labels it sets.
 */
#include "game/scripter/night/night.hpp"

#include <algorithm>

#include "engine/log.hpp"

namespace game::scripter::night {

using script::NightScript;

namespace {

// Without a '-' the whole name is kept: "a-b" and "a" both give "a".
std::string Prefix(const std::string& cake) { return cake.substr(0, cake.find('-')); }

bool Contains(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

void Night::EnsureHandlers() {
  if (!handlers_) handlers_ = std::make_shared<Handlers<NightScript>>();
}

// Replaces only scripts and labels; the position, list choices and answer state keep their values.
// One map serves both programs, and the type in each key keeps misc positions apart from main
// ones.
engine::Result<void> Night::Load() {
  if (!Loader || !Tables) engine::Fault("night interpreter loaded without loader or tables");
  EnsureHandlers();
  auto labels = std::make_shared<LabelMap>();
  main_.labels = misc_.labels = std::make_shared<const LabelMap>();
  auto list = script::LoadNightCSV(*Loader, Name, Lang, *Tables);
  if (!list) {
    main_.scripts = std::make_shared<const std::vector<NightScript>>();
    return engine::Fail(list.error());
  }
  main_.scripts = *list;
  for (std::size_t i = 0; i < main_.scripts->size(); ++i) {
    const auto& s = (*main_.scripts)[i];
    auto pos = static_cast<std::int64_t>(i);
    if (const auto* k = std::get_if<script::Skit>(&s)) {
      AddLabel(*labels, {labelTypeSkit, k->ID, "", ""}, pos);
    } else if (const auto* l = std::get_if<script::Label>(&s)) {
      AddLabel(*labels, {labelTypeLabel, l->Name, l->Option, ""}, pos);
    } else {
      AddIfLabel(*labels, s, pos, labelTypeIf);
    }
  }
  auto misc = script::LoadNightMiscCSV(*Loader, Lang, *Tables);
  if (!misc) {
    misc_.scripts = std::make_shared<const std::vector<NightScript>>();
    // The main script is already indexed here, so its labels are stored although the misc script
    // failed.
    main_.labels = misc_.labels = std::move(labels);
    return engine::Fail(misc.error());
  }
  misc_.scripts = *misc;
  for (std::size_t i = 0; i < misc_.scripts->size(); ++i) {
    if (const auto* m = std::get_if<script::Misc>(&(*misc_.scripts)[i])) {
      AddLabel(*labels, {labelTypeMisc, m->Name, m->Option, ""}, static_cast<std::int64_t>(i));
    }
  }
  main_.labels = misc_.labels = std::move(labels);
  return {};
}

void Night::RegisterIfCondition(std::string predicate, Condition test) {
  EnsureHandlers();
  handlers_->SetCondition(std::move(predicate), std::move(test));
}

// An empty map also gives true, as when no list has offered an answer yet.
bool Night::FirstTime() const {
  return std::none_of(listSelectedMap_.begin(), listSelectedMap_.end(), [](const auto& e) { return e.second; });
}

void Night::ChangeCakeAfterDie() { Cake = Prefix(Cake) + "-up"; }

// Exec still steps one row on after a jump, so the current skit is set here and not left to the
// skit's own row.
void Night::JumpToSkit(const std::string& id) {
  if (auto pos = main_.Find({labelTypeSkit, id, "", ""})) {
    currentID_ = *pos;
  } else {
    engine::Logf("no skit {} in script {}; going on from the start", id, ScriptName());
    currentID_ = 0;
  }
  CurrentSkitID = id;
}

void Night::JumpCommand(const script::Jump& cmd) {
  const std::string& dest = cmd.Destination;
  if (dest == "back") {
    // "back" repeats a list's skit until each offered answer is chosen: with a and b offered and
    // only a chosen the skit runs again; with both chosen the run is sent to "over".
    bool all_chosen = std::all_of(listSelectedMap_.begin(), listSelectedMap_.end(), [](const auto& e) { return e.second; });
    if (isList_ && all_chosen) {
      main_.JumpToLabel({labelTypeLabel, CurrentSkitID, "over", ""}, currentID_);
      return;
    }
    JumpToSkit(CurrentSkitID);
  } else if (dest == "next") {
    // A skit without a readable number counts as 0.
    JumpToSkit(NextSkitGroup(CurrentSkitID).value_or("1"));
  } else if (dest == "origin") {
    // One row short, because Exec adds one after the jump: if Next last started at row 11, this
    // gives 10 and the run resumes at 11.
    currentID_ = originID_ - 1;
    CurrentSkitID = skitIDOnLastContinuous_;
    CurrentMiscID = -1;
    Cake = originalCake_;
    Actions = originalActions_;
    // With the reason cleared, the next offence goes to the scold record again instead of being
    // deadly at once.
    ScoldReason.clear();
  } else {
    JumpToSkit(dest);
  }
}

void Night::RunBuiltin(const NightScript& cmd) {
  if (const auto* skit = std::get_if<script::Skit>(&cmd)) {
    // Meeting the row of the skit already in progress keeps its list choices; only another ID
    // drops them.
    if (skit->ID != CurrentSkitID) {
      isList_ = false;
      listSelectedMap_.clear();
    }
    CurrentSkitID = skit->ID;
  } else if (const auto* c = std::get_if<script::If>(&cmd)) {
    Condition first_time = [this](const std::string&, const std::string&) { return FirstTime(); };
    main_.IfCommand(*c, JudgeIfCondition(*handlers_, *c, &first_time, "first_time"), labelTypeIf, currentID_);
  } else if (const auto* e = std::get_if<script::Else>(&cmd)) {
    main_.ElseCommand(*e, labelTypeIf, currentID_);
  } else if (const auto* allow = std::get_if<script::Allow>(&cmd)) {
    // Adds to what earlier rows of the same run offered. IsQuestion is not set, so Answer counts
    // replies to these as unasked.
    for (const auto& v : allow->Visibles) Candidates.push_back({v, Contains(allow->Alloweds, v)});
  } else if (std::holds_alternative<script::List>(cmd)) {
    isList_ = true;
  } else if (const auto* q = std::get_if<script::Q>(&cmd)) {
    ShouldAnswer = true;
    IsQuestion = true;
    for (const auto& v : q->Visibles) {
      // Entering each new answer as unchosen lets "back" tell when none is left.
      if (isList_) {
        auto it = listSelectedMap_.find(v);
        if (it != listSelectedMap_.end() && it->second) continue;
        listSelectedMap_[v] = false;
      }
      Candidates.push_back({v, Contains(q->Availables, v)});
    }
    // Silence becomes a valid reply here, so Answer does not scold for it and looks for a "nop"
    // label instead.
    if (Contains(q->Availables, "nop")) {
      Candidates.push_back({"nop", true});
      ShouldAnswer = false;
    }
  } else if (const auto* cake = std::get_if<script::Cake>(&cmd)) {
    Cake = cake->Name;
  } else if (const auto* action = std::get_if<script::Action>(&cmd)) {
    Actions = {"default"};
    Actions.insert(Actions.end(), action->Names.begin(), action->Names.end());
  } else if (const auto* jump = std::get_if<script::Jump>(&cmd)) {
    JumpCommand(*jump);
  } else if (std::holds_alternative<script::Undead>(cmd)) {
    IsUndead = true;
  } else if (std::holds_alternative<script::Dead>(cmd)) {
    ChangeCakeAfterDie();
  }
}

bool Night::Exec() {
  EnsureHandlers();
  // Cleared once per run, so on return these describe the stop reached, gathered from the rows run
  // on the way.
  Candidates.clear();
  ShouldAnswer = false;
  IsQuestion = false;
  while (true) {
    const bool in_main = CurrentMiscID == -1;
    const NightScript& cmd = in_main ? main_.At(currentID_, ScriptName()) : misc_.At(CurrentMiscID, "nightmisc");
    // Recorded before the command runs, so a jump is kept at its own row and not at its target.
    Backlog.push_back(in_main ? savedata::NewScriptKey("main", currentID_) : savedata::NewScriptKey("misc", CurrentMiscID));
    if (script::IsContinuous(cmd)) {
      if (in_main) lastContinuousID_ = currentID_;
      return false;
    }
    RunBuiltin(cmd);
    handlers_->Run(cmd, false);
    // The script is tested anew, since the command may just have left the misc script; the main
    // position is then the one to step.
    if (CurrentMiscID == -1) {
      if (currentID_ >= main_.Size() - 1 || std::holds_alternative<script::Dead>(cmd)) return true;
      ++currentID_;
    } else {
      ++CurrentMiscID;
    }
  }
}

bool Night::Next() {
  if (CurrentMiscID == -1) {
    // A script at its end rests there, whatever its last row was.
    if (currentID_ + 1 >= main_.Size()) return true;
    // Both values form the return point of "origin". Steps inside the misc script take the other
    // branch and so leave it intact.
    skitIDOnLastContinuous_ = CurrentSkitID;
    ++currentID_;
    originID_ = currentID_;
  } else {
    ++CurrentMiscID;
  }
  return Exec();
}

// A run can end on an instant row, such as a death; the last main line or wait is then given
// instead.
script::NightContinuous Night::Current() const {
  const NightScript& cur = CurrentMiscID == -1 ? main_.At(currentID_, ScriptName()) : misc_.At(CurrentMiscID, "nightmisc");
  if (auto c = script::AsNightContinuous(cur)) return *c;
  if (auto c = script::AsNightContinuous(main_.At(lastContinuousID_, ScriptName()))) return *c;
  engine::Fault(fmt::format("script {} rests at no whispered line or wait", ScriptName()));
}

std::int64_t Night::CurrentID() const {
  if (CurrentMiscID != -1) return CurrentMiscID;
  return lastContinuousID_ != 0 ? lastContinuousID_ : currentID_;
}

void Night::JumpMisc(const std::string& id, const std::string& option) {
  LabelKey key{labelTypeMisc, Prefix(Cake) + "-" + id, option, ""};
  // Saved only on leaving the main script, so a jump within the misc script cannot overwrite what
  // "origin" restores.
  if (CurrentMiscID == -1) {
    originalCake_ = Cake;
    originalActions_ = Actions;
  }
  if (auto pos = misc_.Find(key)) {
    CurrentMiscID = *pos;
  } else {
    engine::Logf("no misc section {} {} in nightmisc; going on from its start", key.ID, option);
    CurrentMiscID = 0;
  }
}

AnswerResult Night::Answer(const resource::CandidateID& answer, bool timing_ok, const ScoldAdder& scolds) {
  const bool silent = answer.empty();
  // Questions leave the count alone and silence resets it. The third unasked reply in a row makes
  // 3, above the limit of 2, and is "noisy".
  if (!Candidates.empty() && !IsQuestion) AnswerCount = silent ? 0 : AnswerCount + 1;

  resource::ScoldReason reason;
  if (!IsUndead) {
    // Tested first, so a disallowed word given at a bad moment is reported as "wrong_answer" and
    // not as "early".
    bool wrong = std::any_of(Candidates.begin(), Candidates.end(),
                             [&](const Candidate& c) { return c.ID == answer && !c.IsAllowed; });
    if (wrong) {
      reason = "wrong_answer";
    } else if (silent && ShouldAnswer) {
      reason = "silent";
    } else if (!silent && !timing_ok) {
      reason = "early";
    } else if (!silent && !ShouldAnswer && AnswerCount > ALLOWED_ANSWER_COUNT_MAX) {
      reason = "noisy";
    }
  }

  if (!reason.empty()) {
    // A reason still set means "origin" has not been reached since the last scold: this offence is
    // deadly, skips the scold record and reports the earlier reason.
    if (!ScoldReason.empty()) return {true, ScoldReason};
    int status = scolds(reason);
    if (reason == "noisy") AnswerCount = 0;
    if (status == 0) {
      // Set before Exec, because an "origin" met in that run clears it.
      ScoldReason = reason;
      JumpMisc("scold", reason);
      Exec();
      return {false, ""};
    }
    ChangeCakeAfterDie();
    return {true, reason};
  }

  if (IsQuestion && CurrentMiscID == -1) {
    LabelKey key{labelTypeLabel, CurrentSkitID, silent ? "nop" : answer, ""};
    // Marked before Exec, because a "back" in the reaction already checks whether all answers are
    // chosen.
    if (isList_ && !silent) listSelectedMap_[answer] = true;
    if (auto pos = main_.Find(key)) {
      currentID_ = *pos;
      Exec();
      return {false, ""};
    }
  }
  // Reached by unasked lines, by stops in the misc script, and by questions whose answer has no
  // label.
  Next();
  return {false, ""};
}

void Night::Watch() const { scripter::Watch(ScriptName()); }

}  // namespace game::scripter::night
