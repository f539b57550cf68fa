// The three script kinds: each command list holds one of these variants per
// accepted row. The alternatives are listed in the order the loader tries
// them, which decides a keyword that two types could claim.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "game/script/records.hpp"

namespace game::script {

using BasicScript = std::variant<Skit, Say, GoTo, Know, Intro, Play, Achieve, Chapter, Test, Cake, Action, BasicWait,
                                 Object, If, Else, End, Layout, Open, Squeeze, BasicSlide, Finger, PostendBG, Clear, FX>;

using DayScript = std::variant<Skit, Select, Know, Show, BG, Pick, Flash, Label, Jump, If, Else, End, Hide, CutIn, GoTo,
                               Open, OpenPose, Say, Effect, Health, Judge, Item, Survivor, Interrupt, Slide, Play, FX, Test,
                               Variant, Cue, Dead, Attempt, Flag, Letter, Achieve>;

using NightScript = std::variant<Skit, S, Q, List, Allow, Label, Jump, GoTo, NightWait, Pose, Misc, If, Else, End, Play,
                                 FX, Size, Cake, Action, Test, Dead, Object, Undead, Achieve, DPlay, DSect>;

// Loaded scripts are shared, never changed.
using BasicList = std::shared_ptr<const std::vector<BasicScript>>;
using DayList = std::shared_ptr<const std::vector<DayScript>>;
using NightList = std::shared_ptr<const std::vector<NightScript>>;

// Whether the command stops the interpreter until the player goes on.
template <class Script>
bool IsContinuous(const Script& s) {
  return std::visit([](const auto& r) { return std::decay_t<decltype(r)>::kContinuous; }, s);
}

// Whether the variant's alternative T belongs to the kind (a compile-time test).
template <class T, class Script>
struct HasAlternative;
template <class T, class... Ts>
struct HasAlternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};

// What the night mode reads of the current whispered line or wait.
struct NightContinuous {
  std::string Expression;
  std::string Message;
  std::int64_t Frames = 0;
  std::string Night;  // "s" or "wait"
};

// The continuous view of a night command, none for an instant one.
std::optional<NightContinuous> AsNightContinuous(const NightScript& s);

}  // namespace game::script
