#include "game/scripter/day/day.hpp"

#include <algorithm>

#include "engine/log.hpp"

namespace game::scripter::day {

using script::DayScript;

namespace {

// The skip group of a skit ID; an ID without leading digits counts as 0.
std::int64_t SkipGroup(std::string_view id) { return LeadingNumber(id).value_or(0); }

}  // namespace

void Day::EnsureHandlers() {
  if (!handlers_) handlers_ = std::make_shared<Handlers<DayScript>>();
}

engine::Result<void> Day::Load() {
  if (!Loader || !Tables) engine::Fault("day interpreter loaded without loader or tables");
  EnsureHandlers();
  auto list = script::LoadDayCSV(*Loader, Name, Lang, *Tables);
  program_.labels = std::make_shared<const LabelMap>();
  if (!list) {
    program_.scripts = std::make_shared<const std::vector<DayScript>>();
    return engine::Fail(list.error());
  }
  program_.scripts = *list;
  auto labels = std::make_shared<LabelMap>();
  for (std::size_t i = 0; i < program_.scripts->size(); ++i) {
    const auto& s = (*program_.scripts)[i];
    auto pos = static_cast<std::int64_t>(i);
    if (const auto* l = std::get_if<script::Label>(&s)) {
      AddLabel(*labels, {labelTypeLabel, l->Name, l->Option, l->Suboption}, pos);
    } else if (const auto* k = std::get_if<script::Skit>(&s)) {
      AddLabel(*labels, {labelTypeSkit, k->ID, "", ""}, pos);
    } else {
      AddIfLabel(*labels, s, pos, labelTypeIf);
    }
  }
  program_.labels = std::move(labels);
  return {};
}

void Day::RegisterIfCondition(std::string predicate, Condition test) {
  EnsureHandlers();
  handlers_->SetCondition(std::move(predicate), std::move(test));
}

void Day::SkitCommand(const script::Skit& cmd) {
  if (SkipGroup(CurrentSkitID) != SkipGroup(cmd.ID)) TalkedCharas.clear();
  CurrentSkitID = cmd.ID;
}

std::int64_t Day::JumpLanding(const script::Jump& cmd, bool log) const {
  std::string target = cmd.Destination;
  if (target == "back") {
    target = CurrentSkitID;
  } else if (target == "next") {
    auto next = NextSkitGroup(CurrentSkitID);
    if (!next) {
      if (log) engine::Logf("failed to jump: {}", next.error().Message());
      return currentID_;
    }
    target = *next;
  }
  std::int64_t to = currentID_;
  program_.JumpToLabel({labelTypeSkit, target, "", ""}, to);
  return to;
}

void Day::JumpCommand(const script::Jump& cmd) { currentID_ = JumpLanding(cmd, true); }

void Day::RunBuiltin(const DayScript& cmd, bool in_history) {
  if (const auto* skit = std::get_if<script::Skit>(&cmd)) {
    SkitCommand(*skit);
  } else if (std::holds_alternative<script::Select>(cmd)) {
    BranchState = BranchStateSelecting;
  } else if (const auto* pick = std::get_if<script::Pick>(&cmd)) {
    BranchState = BranchStatePicking;
    PickOption = pick->Option;
  } else if (const auto* label = std::get_if<script::Label>(&cmd)) {
    BranchState = BranchStateNone;
    if (Tables->IsFace(label->Option)) TalkedCharas[label->Option] = true;
  } else if (in_history) {
    return;  // if, else and jump do not run in history
  } else if (const auto* c = std::get_if<script::If>(&cmd)) {
    Condition talked_to = [this](const std::string& argument, const std::string&) {
      auto it = TalkedCharas.find(argument);
      return it != TalkedCharas.end() && it->second;
    };
    program_.IfCommand(*c, JudgeIfCondition(*handlers_, *c, &talked_to, "talked_to"), labelTypeIf, currentID_);
  } else if (const auto* e = std::get_if<script::Else>(&cmd)) {
    program_.ElseCommand(*e, labelTypeIf, currentID_);
  } else if (const auto* j = std::get_if<script::Jump>(&cmd)) {
    JumpCommand(*j);
  }
}

bool Day::ExecSingle(bool in_history) {
  const DayScript& cmd = program_.At(currentID_, ScriptName());
  if (script::IsContinuous(cmd)) {
    lastContinuousID_ = currentID_;
    return true;
  }
  RunBuiltin(cmd, in_history);
  handlers_->Run(cmd, in_history);
  return false;
}

bool Day::Exec() {
  EnsureHandlers();
  IsFlashing = false;
  while (true) {
    Backlog.push_back(savedata::NewScriptKey("main", currentID_));
    if (ExecSingle(false)) return false;
    if (RunEndsAt(currentID_)) return true;
    ++currentID_;
  }
}

bool Day::RunEndsAt(std::int64_t pos) const {
  if (pos >= program_.Size() - 1) return true;
  if (pos < 0) return false;
  const DayScript& cmd = program_.At(pos, ScriptName());
  return std::holds_alternative<script::Dead>(cmd) || std::holds_alternative<script::GoTo>(cmd);
}

bool Day::Next() {
  // A script at its end rests there, whatever its last command was.
  if (currentID_ + 1 >= program_.Size()) return true;
  ++currentID_;
  return Exec();
}

const DayScript* Day::Current() const {
  const auto& list = *program_.scripts;
  const DayScript& cur = program_.At(currentID_, ScriptName());
  if (script::IsContinuous(cur)) return &cur;
  for (std::int64_t i = std::min<std::int64_t>(lastContinuousID_, program_.Size() - 1); i >= 0; --i) {
    if (script::IsContinuous(list[static_cast<std::size_t>(i)])) return &list[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

std::optional<script::Say> Day::LastSay() const {
  const auto& list = *program_.scripts;
  for (std::int64_t i = std::min<std::int64_t>(CurrentID(), program_.Size() - 1); i >= 0; --i) {
    if (const auto* say = std::get_if<script::Say>(&list[static_cast<std::size_t>(i)])) return *say;
  }
  return std::nullopt;
}

std::optional<script::Say> Day::At(const savedata::ScriptKey& key) const {
  std::int64_t pos = KeyPosition(key, program_.Size(), ScriptName());
  if (const auto* say = std::get_if<script::Say>(&program_.At(pos, ScriptName()))) return *say;
  return std::nullopt;
}

bool Day::IsTalkable(const resource::FaceID& face) const {
  if (BranchState != BranchStateSelecting) return false;
  if (auto it = TalkedCharas.find(face); it != TalkedCharas.end() && it->second) return false;
  return program_.Find({labelTypeLabel, CurrentSkitID, face, ""}).has_value();
}

// In script order: where a dropped picture touches several of them, the
// pair the script names first wins, not the first in the alphabet.
std::vector<UniquePickOption> Day::UniquePickOptions() const {
  std::vector<std::pair<std::int64_t, UniquePickOption>> found;
  for (const auto& [key, pos] : *program_.labels) {
    if (key.Type == labelTypeLabel && key.ID == CurrentSkitID && key.Option != "other" && key.Suboption != "other") {
      found.push_back({pos, {key.Option, key.Suboption}});
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<UniquePickOption> options;
  options.reserve(found.size());
  for (auto& [pos, option] : found) options.push_back(std::move(option));
  return options;
}

std::int64_t Day::LabelOrStart(const LabelKey& key, std::string_view what) {
  if (auto pos = program_.Find(key)) return *pos;
  engine::Logf("no {} label for {} in skit {} of script {}; going on from the start", what, key.Option, key.ID,
               ScriptName());
  return 0;
}

void Day::SubmitSelect(const resource::FaceID& face) {
  currentID_ = LabelOrStart({labelTypeLabel, CurrentSkitID, face, ""}, "select");
}

void Day::SubmitJudge(const std::string& target) {
  currentID_ = LabelOrStart({labelTypeLabel, CurrentSkitID, target, ""}, "judge");
}

void Day::SubmitPick(const resource::FaceID& face, const resource::ItemID& item) {
  for (const LabelKey& key : {LabelKey{labelTypeLabel, CurrentSkitID, face, item},
                              LabelKey{labelTypeLabel, CurrentSkitID, face, "other"},
                              LabelKey{labelTypeLabel, CurrentSkitID, "other", "other"}}) {
    if (auto pos = program_.Find(key)) {
      currentID_ = *pos;
      return;
    }
  }
  // A script whose pick has no "other" label; a saved backlog that opens a
  // pick outside its skit is refused by the load check (Follows).
  engine::Fault(fmt::format("no possible label found: {} {}", face, item));
}

void Day::Resume(bool restart) {
  EnsureHandlers();
  const std::int64_t size = program_.Size();
  auto command = [&](const savedata::ScriptKey& key) -> const DayScript& {
    return program_.At(KeyPosition(key, size, ScriptName()), ScriptName());
  };
  if (restart) {
    std::vector<savedata::ScriptKey> cut;
    bool cue_met = false;
    for (const auto& key : Backlog) {
      cut.push_back(key);
      const DayScript& cmd = command(key);
      if (!cue_met) {
        cue_met = std::holds_alternative<script::Cue>(cmd);
      } else if (script::IsContinuous(cmd)) {
        break;
      }
    }
    Backlog = std::move(cut);
  }
  // Commands before the second-to-last stop replay only as history.
  std::int64_t threshold = 0;
  int continuous_seen = 0;
  for (auto it = Backlog.rbegin(); it != Backlog.rend(); ++it) {
    if (script::IsContinuous(command(*it)) && ++continuous_seen == 2) {
      threshold = KeyPosition(*it, size, ScriptName());
      break;
    }
  }
  for (const auto& key : Backlog) {
    currentID_ = KeyPosition(key, size, ScriptName());
    ExecSingle(currentID_ < threshold);
  }
  if (Backlog.empty()) return;
  currentID_ = KeyPosition(Backlog.back(), size, ScriptName());
  // Saved where a run ended on an instant command: a jump onto the skit
  // after a death, say, ended it on that death without running it, and the
  // next step is the skit, not the command after the jump.
  const DayScript& last = command(Backlog.back());
  if (script::IsContinuous(last)) return;
  for (std::int64_t to : Landings(last)) {
    if (to != currentID_ && RunEndsAt(to)) {
      currentID_ = to;
      return;
    }
  }
}

std::vector<std::int64_t> Day::Landings(const DayScript& cmd) const {
  if (const auto* c = std::get_if<script::If>(&cmd)) {
    std::int64_t otherwise = currentID_;
    program_.IfCommand(*c, false, labelTypeIf, otherwise);
    return {currentID_, otherwise};
  }
  if (const auto* e = std::get_if<script::Else>(&cmd)) {
    std::int64_t to = currentID_;
    program_.ElseCommand(*e, labelTypeIf, to);
    return {to};
  }
  if (const auto* j = std::get_if<script::Jump>(&cmd)) return {JumpLanding(*j, false)};
  if (std::holds_alternative<script::Judge>(cmd)) {
    // The day mode's judge submits a face or "nop" (SubmitJudge): a label
    // of the skit without an item, or the start when it has none.
    std::vector<std::int64_t> to = {0};
    for (const auto& [key, pos] : *program_.labels) {
      if (key.Type == labelTypeLabel && key.ID == CurrentSkitID && key.Suboption.empty()) to.push_back(pos);
    }
    return to;
  }
  return {currentID_};
}

std::vector<std::int64_t> Day::ChoiceLabels() const {
  std::vector<std::int64_t> to;
  if (BranchState == BranchStateNone) return to;
  for (const auto& [key, pos] : *program_.labels) {
    if (key.Type != labelTypeLabel || key.ID != CurrentSkitID) continue;
    // SubmitSelect, for a face IsTalkable allows; SubmitPick, any give.
    const bool talk = key.Suboption.empty() && IsTalkable(key.Option);
    const bool give = BranchState == BranchStatePicking && !key.Suboption.empty();
    if (talk || give) to.push_back(pos);
  }
  return to;
}

bool Day::Rests(const DayScript& cmd) const {
  if (script::IsContinuous(cmd)) return true;
  const auto landings = Landings(cmd);
  return std::any_of(landings.begin(), landings.end(), [this](std::int64_t to) { return RunEndsAt(to); });
}

std::vector<std::int64_t> Day::Successors(const DayScript& cmd) const {
  std::vector<std::int64_t> next;
  if (script::IsContinuous(cmd)) {
    if (currentID_ + 1 < program_.Size()) next.push_back(currentID_ + 1);  // Next
  } else {
    // The day restarts, cutting the backlog before the death, or leaves.
    if (std::holds_alternative<script::Dead>(cmd) || std::holds_alternative<script::GoTo>(cmd)) return next;
    for (std::int64_t to : Landings(cmd)) {
      // In this run, or in the one Next starts after a run that ended here.
      if (to + 1 < program_.Size()) next.push_back(to + 1);
    }
  }
  // The day waits for the player here: a choice open now starts a run at its label.
  if (Rests(cmd)) {
    const auto labels = ChoiceLabels();
    next.insert(next.end(), labels.begin(), labels.end());
  }
  return next;
}

Day::Path Day::Follows(const std::vector<savedata::ScriptKey>& backlog) const {
  // The branch state from a new day, built by the built-in handlers only.
  Day walk;
  walk.Name = Name;
  walk.Tables = Tables;
  walk.program_ = program_;
  walk.EnsureHandlers();
  const std::int64_t size = program_.Size();
  std::vector<std::int64_t> next = {0};  // a new day runs from its first command
  bool rests = false;
  for (std::size_t i = 0; i < backlog.size(); ++i) {
    const std::int64_t pos = KeyPosition(backlog[i], size, ScriptName());
    if (std::find(next.begin(), next.end(), pos) == next.end()) return {i, false};
    walk.currentID_ = pos;
    const DayScript& cmd = program_.At(pos, ScriptName());
    walk.RunBuiltin(cmd, true);
    next = walk.Successors(cmd);
    rests = walk.Rests(cmd);
  }
  return {backlog.size(), rests};
}

void Day::Watch() const { scripter::Watch(ScriptName()); }

}  // namespace game::scripter::day
