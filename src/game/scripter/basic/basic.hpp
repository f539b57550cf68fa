// The story-script interpreter. Unlike the others it also runs the handlers
// of continuous commands, and a run ends only at a stop or the last command.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/savedata/scriptkey.hpp"
#include "game/script/loader.hpp"
#include "game/scripter/core.hpp"

namespace game::scripter::basic {

inline constexpr int labelTypeIf = 0;

class Basic {
 public:
  std::shared_ptr<const script::BasicLoader> Loader;
  std::string ID;  // the story script's name
  std::string Lang;
  std::shared_ptr<const script::Tables> Tables;
  std::vector<savedata::ScriptKey> Backlog;

  // Reads basic/<ID>.csv; the built-in if and else run before the handlers
  // registered for them. A loading error is returned unchanged.
  engine::Result<void> Load();

  // Any story command type, instant or continuous. Built-ins run first.
  template <class T, class F>
  void Register(F handler) {
    EnsureHandlers();
    handlers_->template Add<T>(std::move(handler), true);
  }
  void RegisterIfCondition(std::string predicate, Condition test);

  // Runs to the next continuous command (false) or the end (true).
  bool Exec();
  bool Next();

  // The continuous command the player is at; a fault when there is none.
  const script::BasicScript& Current() const;
  std::int64_t CurrentContinuousID() const { return lastContinuousID_ != 0 ? lastContinuousID_ : currentID_; }

  // The spoken line at a backlog key, if the command there is one.
  std::optional<script::Say> At(const savedata::ScriptKey& key) const;
  std::optional<script::GoTo> DefaultDestination() const { return program_.DefaultDestination(); }
  void Watch() const;

  const std::vector<script::BasicScript>& Scripts() const { return *program_.scripts; }

 private:
  void EnsureHandlers();
  void RunBuiltin(const script::BasicScript& cmd);
  std::string ScriptName() const { return "basic " + ID; }

  Program<script::BasicScript> program_;
  std::int64_t currentID_ = 0;
  std::int64_t lastContinuousID_ = 0;
  std::shared_ptr<Handlers<script::BasicScript>> handlers_;
};

}  // namespace game::scripter::basic
