// What the three interpreters share: label keys, the handler and condition
// tables, checked positions and the development watcher.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/fault.hpp"
#include "game/savedata/scriptkey.hpp"
#include "game/script/script.hpp"

namespace game::scripter {

// A branch target. Suboption is used by the day interpreter only.
struct LabelKey {
  int Type = 0;
  std::string ID;
  std::string Option;
  std::string Suboption;
  auto operator<=>(const LabelKey&) const = default;
};
using LabelMap = std::map<LabelKey, std::int64_t>;

// An if-predicate test of (argument, sub-argument).
using Condition = std::function<bool(const std::string& argument, const std::string& sub_argument)>;

template <class T, class Script>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, std::variant<Ts...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    for (std::size_t i = 0; i < sizeof...(Ts); ++i) {
      if (same[i]) return i;
    }
    return sizeof...(Ts);
  }();
};

// The handlers a play mode registers, by command type, and its tests by
// predicate. The interpreters run their own built-in commands directly
// before these, so copies of an interpreter never call into one another.
template <class Script>
class Handlers {
 public:
  using Fn = std::function<void(const Script&)>;
  struct Effect {
    Fn fn;
    bool in_history = true;  // also runs for commands replayed as history
  };

  template <class T, class F>
  void Add(F handler, bool in_history) {
    static_assert(script::HasAlternative<T, Script>::value, "command type of another script kind");
    constexpr std::size_t index = IndexOf<T, Script>::value;
    Fn wrapper = [h = std::move(handler)](const Script& s) {
      const T* t = std::get_if<T>(&s);
      if (t == nullptr) engine::Fault("script handler given a command of another type");
      h(*t);
    };
    effects_[index].push_back({std::move(wrapper), in_history});
  }

  // Runs the handlers of s's type in order; history_only leaves out those
  // that do not run in history. A handler is copied before the call, so one
  // that registers more handlers does not pull the ground from under itself.
  void Run(const Script& s, bool history_only) const {
    const auto& list = effects_[s.index()];
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (history_only && !list[i].in_history) continue;
      Fn fn = list[i].fn;
      fn(s);
    }
  }

  void SetCondition(std::string predicate, Condition test) { conditions_[std::move(predicate)] = std::move(test); }

  // The registered test of the predicate, none when there is none.
  const Condition* FindCondition(std::string_view predicate) const {
    auto it = conditions_.find(predicate);
    return it == conditions_.end() ? nullptr : &it->second;
  }

 private:
  static constexpr std::size_t kTypes = std::variant_size_v<Script>;
  std::array<std::vector<Effect>, kTypes> effects_;
  std::map<std::string, Condition, std::less<>> conditions_;
};

// The loaded list with its labels. Copies of an interpreter share all of it.
template <class Script>
struct Program {
  std::shared_ptr<const std::vector<Script>> scripts = std::make_shared<const std::vector<Script>>();
  std::shared_ptr<const LabelMap> labels = std::make_shared<const LabelMap>();

  std::int64_t Size() const { return static_cast<std::int64_t>(scripts->size()); }

  // The command at pos; outside the list a fault naming the script.
  const Script& At(std::int64_t pos, std::string_view script) const {
    if (pos < 0 || pos >= Size()) {
      engine::Fault(fmt::format("script {} has no command at position {} ({} commands)", script, pos, Size()));
    }
    return (*scripts)[static_cast<std::size_t>(pos)];
  }

  std::optional<std::int64_t> Find(const LabelKey& key) const {
    auto it = labels->find(key);
    if (it == labels->end()) return std::nullopt;
    return it->second;
  }

  // When the label exists, the run goes on with the labelled command.
  void JumpToLabel(const LabelKey& key, std::int64_t& current) const {
    if (auto pos = Find(key)) current = *pos - 1;
  }

  // The built-in if: a false test moves to the else, else onto the end.
  void IfCommand(const script::If& cmd, bool test, int if_type, std::int64_t& current) const {
    if (test) return;
    if (auto pos = Find({if_type, cmd.ID, "else", ""})) {
      current = *pos;
      return;
    }
    JumpToLabel({if_type, cmd.ID, "end", ""}, current);
  }

  // The built-in else: a true branch ends here and goes on at the end.
  void ElseCommand(const script::Else& cmd, int if_type, std::int64_t& current) const {
    JumpToLabel({if_type, cmd.ID, "end", ""}, current);
  }

  // The first goto of the script.
  std::optional<script::GoTo> DefaultDestination() const {
    for (const auto& s : *scripts) {
      if (const auto* g = std::get_if<script::GoTo>(&s)) return *g;
    }
    return std::nullopt;
  }
};

// Adds a key to a label map unless its ID is empty; a later key wins.
inline void AddLabel(LabelMap& labels, LabelKey key, std::int64_t pos) {
  if (key.ID.empty()) return;
  labels[std::move(key)] = pos;
}

// The if test: the registered one, else the interpreter's own (may be
// null); a predicate with neither is a fault.
template <class Script>
bool JudgeIfCondition(const Handlers<Script>& handlers, const script::If& cmd, const Condition* builtin_test,
                      std::string_view builtin_predicate) {
  if (const Condition* test = handlers.FindCondition(cmd.Predicate)) return (*test)(cmd.Argument, cmd.SubArgument);
  if (builtin_test != nullptr && cmd.Predicate == builtin_predicate) return (*builtin_test)(cmd.Argument, cmd.SubArgument);
  engine::Fault("condition not registered for this if predicate: " + cmd.Predicate);
}

// Enters the else or end label of an if block; false for other commands.
template <class Script>
bool AddIfLabel(LabelMap& labels, const Script& s, std::int64_t pos, int if_type) {
  if (const auto* e = std::get_if<script::Else>(&s)) {
    AddLabel(labels, {if_type, e->ID, "else", ""}, pos);
    return true;
  }
  if (const auto* e = std::get_if<script::End>(&s)) {
    AddLabel(labels, {if_type, e->ID, "end", ""}, pos);
    return true;
  }
  return false;
}

// The position of a backlog key; a key that is no "<section>-<position>" or
// names a command outside the script is a fault naming both.
std::int64_t KeyPosition(const savedata::ScriptKey& key, std::int64_t size, std::string_view script);

// The development reloader: reloading is not available in this build, so it
// logs that watching is disabled and ends.
void Watch(std::string_view script);

// The number written by the leading decimal digits of a skit ID ("7a" is 7);
// an error when there are none.
engine::Result<std::int64_t> LeadingNumber(std::string_view id);

}  // namespace game::scripter
