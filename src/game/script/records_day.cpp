/*
 * Checks and stores the arguments of day commands, which start at column 1 after the keyword.
 * Closed sets of words are compared in the code here, while faces and speakers are looked up in
 * the caller's tables. Where one column decides what another may hold, as a background's effect
 * does for its option, the deciding one is read first. Apart from Hide, the checks written out
 * here come before the first field is set, so a refused row leaves the record unchanged.
 */
#include <algorithm>

#include "game/script/records.hpp"

namespace game::script {

using engine::Errorf;
using engine::Fail;

namespace {

// Exact, case-sensitive match. An empty v passes only when the list holds "", as the list of
// background effects does.
bool OneOf(std::string_view v, std::initializer_list<std::string_view> values) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

}  // namespace

// Interrupt::Load accepts exactly these names, so adding one here is enough to make it loadable.
// The vector is filled during static initialization, so initializers in other source files cannot
// count on it being ready.
const std::vector<std::string_view> InterruptNames = {
    "fade",     "shift",    "open_sliding_in", "lick",     "squeeze",  "eat",      "swallow",
    "gameover", "teardrop", "side_closed",     "dovu-4",   "vuze-2",   "vuze-3",   "dorud-p1",
    "dorud-p2", "dorud-p3", "dorud-p4",        "zizo-g1",  "zizo-g2",  "eat_serious",
};

// These commands take no arguments, so any row loads and extra columns are ignored.
Status Select::Load(const Row&, const Tables&) { return {}; }
Status Flash::Load(const Row&, const Tables&) { return {}; }
Status Effect::Load(const Row&, const Tables&) { return {}; }
Status Judge::Load(const Row&, const Tables&) { return {}; }
Status Cue::Load(const Row&, const Tables&) { return {}; }

Status Show::Load(const Row& row, const Tables&) {
  // The keyword plus pairs of character and expression makes an odd count: five columns give the
  // pairs (1, 2) and (3, 4). A keyword alone is valid and gives an empty list.
  if (row.size() % 2 == 0) return Fail(Errorf("invalid show row: {}", FormatRow(row)));
  Characters.clear();
  for (std::size_t i = 1; i + 1 < row.size(); i += 2) Characters.push_back({row[i], row[i + 1]});
  return {};
}

engine::Result<BGEffect> parseBGEffect(std::string_view text) {
  if (OneOf(text, {"", "dead", "fade", "quake"})) return BGEffect(text);
  return Fail(Errorf("invalid bg effect: {}", text));
}

// The effect decides which options are valid: "in" passes with "fade" but fails with "quake". With
// an empty or "dead" effect the text is dropped unchecked and the option comes back empty.
engine::Result<BGOption> parseBGOption(std::string_view text, std::string_view effect) {
  if (effect == "fade") {
    if (OneOf(text, {"in", "out"})) return BGOption(text);
    return Fail(Errorf("invalid bg fade option: {}", text));
  }
  if (effect == "quake") {
    if (OneOf(text, {"long", "heavy", "light"})) return BGOption(text);
    return Fail(Errorf("invalid bg quake option: {}", text));
  }
  return BGOption();
}

Status BG::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(name, Need(row, 1));
  if (name != "black" && name != "room") return Fail(Errorf("invalid bg name: {}", name));
  BGEffect effect;
  BGOption option;
  if (row.size() >= 3) {
    SCRIPT_TRY(e, parseBGEffect(row[2]));
    effect = e;
  }
  if (row.size() >= 4) {
    SCRIPT_TRY(o, parseBGOption(row[3], effect));
    option = o;
  }
  // Catches a row that stops after the effect. "bg", "room", "fade" has three columns, so
  // parseBGOption was not called and could not refuse the lacking option.
  if ((effect == "fade" || effect == "quake") && option.empty()) {
    return Fail(Errorf("bg option is required: {}", FormatRow(row)));
  }
  Name = name;
  Effect = effect;
  Option = option;
  return {};
}

Status Pick::Load(const Row& row, const Tables&) {
  if (row.size() == 1) return {};
  if (row[1] != "face-first") return Fail(Errorf("invalid pick option: {}", row[1]));
  Option = row[1];
  return {};
}

Status Hide::Load(const Row& row, const Tables& tables) {
  // Targets grows while the columns are checked, so after a failure it can hold the faces before
  // the bad one. Use it only when Load succeeded.
  Targets.clear();
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (!tables.IsFace(row[i])) return Fail(Errorf("invalid hide target: {} in {}", row[i], FormatRow(row)));
    Targets.push_back(row[i]);
  }
  return {};
}

Status CutIn::Load(const Row& row, const Tables&) {
  ID = Opt(row, 1);
  return {};
}

Status OpenPose::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(expression, Need(row, 1));
  SCRIPT_TRY(pose, Need(row, 2));
  if (!OneOf(pose, {"normal", "pick", "black", "covermouth", "wipehands", "wipehands_dorud", "pinch", "side",
                    "tearful"})) {
    return Fail(Errorf("invalid pose name: {}", pose));
  }
  std::string prey;
  // Only "pinch" reads column 3; for the other poses Prey is stored empty even if that column is
  // filled.
  if (pose == "pinch") {
    if (row.size() < 4) return Fail(Errorf("pinch pose requires target: {}", FormatRow(row)));
    prey = row[3];
  }
  Expression = expression;
  Pose = pose;
  Prey = prey;
  return {};
}

Status Health::Load(const Row& row, const Tables& tables) {
  if (row.size() < 3) return Fail(Errorf("invalid health row: {}", FormatRow(row)));
  SCRIPT_TRY(delta, ParseDecimal(row[2]));
  if (!tables.IsFace(row[1])) return Fail(Errorf("invalid health target: {}", row[1]));
  Target = row[1];
  Delta = delta;
  return {};
}

// "add" or "remove" in column 1, then a target in column 2.
static Status AddOrRemove(const Row& row, std::string_view error_prefix, std::string& operation, std::string& target) {
  // The target is stored as written, with no table lookup. Both outputs are set only once both
  // columns have been read. They are std::string references, so the ID types that Item and
  // Survivor pass in must remain strings.
  SCRIPT_TRY(op, Need(row, 1));
  if (op != "add" && op != "remove") return Fail(Errorf("{}{}", error_prefix, op));
  SCRIPT_TRY(t, Need(row, 2));
  operation = op;
  target = t;
  return {};
}

Status Item::Load(const Row& row, const Tables&) { return AddOrRemove(row, "item type is not valid: ", Operation, Target); }

Status Survivor::Load(const Row& row, const Tables&) {
  return AddOrRemove(row, "invalid survivor operation: ", Operation, Target);
}

Status Interrupt::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(name, Need(row, 1));
  if (std::find(InterruptNames.begin(), InterruptNames.end(), name) == InterruptNames.end()) {
    return Fail(Errorf("invalid interrupt name: {}", name));
  }
  Name = name;
  return {};
}

// The target may be any speaker, while Variant and Attempt ask for a face. Columns are checked
// from left to right, so the first bad one gives the message.
Status Slide::Load(const Row& row, const Tables& tables) {
  SCRIPT_TRY(target, Need(row, 1));
  if (!tables.IsSpeaker(target)) return Fail(Errorf("slide target not found: {} in `{}`", target, FormatRow(row)));
  SCRIPT_TRY(way, Need(row, 2));
  if (way != "in" && way != "out") return Fail(Errorf("slide type is not valid: {}", way));
  SCRIPT_TRY(direction, Need(row, 3));
  if (direction != "left" && direction != "right") return Fail(Errorf("slide direction is not valid: {}", direction));
  Target = target;
  Way = way;
  Direction = direction;
  return {};
}

Status Variant::Load(const Row& row, const Tables& tables) {
  SCRIPT_TRY(target, Need(row, 1));
  if (!tables.IsFace(target)) return Fail(Errorf("invalid variant target: {}", target));
  SCRIPT_TRY(name, Need(row, 2));
  Target = target;
  Name = name;
  return {};
}

Status Attempt::Load(const Row& row, const Tables& tables) {
  SCRIPT_TRY(target, Need(row, 1));
  if (!tables.IsFace(target)) return Fail(Errorf("invalid attempt target: {}", target));
  Target = target;
  return {};
}

Status Flag::Load(const Row& row, const Tables&) {
  return Take(row, 1, Name);
}

Status Letter::Load(const Row& row, const Tables&) {
  if (row.size() < 3) return Fail(Errorf("invalid letter row: {}", FormatRow(row)));
  if (row[1] != "phone" && row[1] != "karaoke") return Fail(Errorf("invalid letter effect: {}", row[1]));
  if (row[2] != "start" && row[2] != "end") return Fail(Errorf("invalid letter operation: {}", row[2]));
  LetterEffect = row[1];
  Operation = row[2];
  return {};
}

}  // namespace game::script
