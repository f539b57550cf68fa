/*
 * Plays a story script as runs over a command list. Load fills the list and its label map, Exec
 * works on from currentID_ and records each position in Backlog before running the command there,
 * and Next steps past a stop and runs on. The built-in if and else steer a run only by changing
 * currentID_.
 */
#include "game/scripter/basic/basic.hpp"

namespace game::scripter::basic {

using script::BasicScript;

void Basic::EnsureHandlers() {
  if (!handlers_) handlers_ = std::make_shared<Handlers<BasicScript>>();
}

engine::Result<void> Basic::Load() {
  if (!Loader || !Tables) engine::Fault("story interpreter loaded without loader or tables");
  EnsureHandlers();
  auto list = script::LoadBasicCSV(*Loader, ID, Lang, *Tables);
  if (!list) {
    // A failed load leaves an empty list, not the earlier script; the labels stay as they were.
    program_.scripts = std::make_shared<const std::vector<BasicScript>>();
    return engine::Fail(list.error());
  }
  program_.scripts = *list;
  // Labels of later loads add to those of the first.
  auto labels = std::make_shared<LabelMap>(*program_.labels);
  for (std::size_t i = 0; i < program_.scripts->size(); ++i) {
    AddIfLabel(*labels, (*program_.scripts)[i], static_cast<std::int64_t>(i), labelTypeIf);
  }
  program_.labels = std::move(labels);
  return {};
}

void Basic::RegisterIfCondition(std::string predicate, Condition test) {
  EnsureHandlers();
  handlers_->SetCondition(std::move(predicate), std::move(test));
}

bool Basic::Exec() {
  EnsureHandlers();
  while (true) {
    Backlog.push_back(savedata::NewScriptKey("main", currentID_));
    const BasicScript& cmd = program_.At(currentID_, ScriptName());
    RunBuiltin(cmd);
    // cmd is still the command fetched above, even when RunBuiltin has moved currentID_.
    handlers_->Run(cmd, false);
    if (script::IsContinuous(cmd)) {
      lastContinuousID_ = currentID_;
      return false;
    }
    if (currentID_ >= program_.Size() - 1) return true;
    ++currentID_;
  }
}

void Basic::RunBuiltin(const BasicScript& cmd) {
  if (const auto* c = std::get_if<script::If>(&cmd)) {
    // Exec adds one afterwards: with else at 5 and end at 8, a false if sets 5 and goes on at 6,
    // while reaching the else sets 7 and goes on at 8.
    program_.IfCommand(*c, JudgeIfCondition(*handlers_, *c, nullptr, ""), labelTypeIf, currentID_);
  } else if (const auto* e = std::get_if<script::Else>(&cmd)) {
    program_.ElseCommand(*e, labelTypeIf, currentID_);
  }
}

bool Basic::Next() {
  ++currentID_;
  return Exec();
}

const BasicScript& Basic::Current() const {
  if (currentID_ >= 0 && currentID_ < program_.Size()) {
    const BasicScript& cur = program_.At(currentID_, ScriptName());
    if (script::IsContinuous(cur)) return cur;
  }
  // When a run ended on an instant command, the last stop still counts; the ID starts at 0, so
  // that command is checked too.
  if (lastContinuousID_ >= 0 && lastContinuousID_ < program_.Size()) {
    const BasicScript& last = program_.At(lastContinuousID_, ScriptName());
    if (script::IsContinuous(last)) return last;
  }
  engine::Fault("failed to get current script");
}

std::optional<script::Say> Basic::At(const savedata::ScriptKey& key) const {
  std::int64_t pos = KeyPosition(key, program_.Size(), ScriptName());
  if (const auto* say = std::get_if<script::Say>(&program_.At(pos, ScriptName()))) return *say;
  return std::nullopt;
}

void Basic::Watch() const { scripter::Watch(ScriptName()); }

}  // namespace game::scripter::basic
