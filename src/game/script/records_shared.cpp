/*
 * Fills the records of the commands grouped as shared, and at the end gives night records that
 * stay on screen one common form. Required columns are mostly fetched through Need and optional
 * ones through Opt. Only Say and Know consult the tables, both to find a speaker; other names, IDs
 * and destinations are stored as written.
 */
#include <algorithm>

#include "game/script/records.hpp"
#include "game/script/script.hpp"

namespace game::script {

using engine::Errorf;
using engine::Fail;

Status Say::Load(const Row& row, const Tables& tables) {
  if (row.size() != 2) return Fail(Errorf("invalid say row: {}", FormatRow(row)));
  // Column 0 is data here, not a fixed keyword. A mistyped command looks the same as an unknown
  // speaker at this point, so the message names both.
  if (!tables.IsSpeaker(row[0])) return Fail(Errorf("speaker or command not found: {} in `{}`", row[0], FormatRow(row)));
  SpeakerID = row[0];
  Statement = row[1];
  return {};
}

Status Know::Load(const Row& row, const Tables& tables) {
  SCRIPT_TRY(target, Need(row, 1));
  if (!tables.IsSpeaker(target)) return Fail(Errorf("unknown know target: {}", target));
  Target = target;
  return {};
}

Status Open::Load(const Row&, const Tables&) { return {}; }
Status Dead::Load(const Row&, const Tables&) { return {}; }

Status Skit::Load(const Row& row, const Tables&) {
  if (row.size() < 2) return Fail(Errorf("skit requires id: {}", FormatRow(row)));
  ID = row[1];
  return {};
}

Status If::Load(const Row& row, const Tables&) {
  if (row.size() < 3) return Fail(Errorf("if requires id, predicate and argument: {}", FormatRow(row)));
  const std::string& pred = row[2];
  // Counts the arguments the predicate takes, from column 3 on. For "flag" it is 2, so columns 3
  // and 4 are both required; for "first_time" it is 0, and both arguments are stored empty even if
  // the row has more columns.
  std::size_t needed = 0;
  if (pred == "first_time") {
    needed = 0;
  } else if (pred == "survived" || pred == "killed" || pred == "talked_to") {
    needed = 1;
  } else if (pred == "flag" || pred == "has_object") {
    needed = 2;
  } else {
    return Fail(Errorf("invalid if predicate: {}", pred));
  }
  std::string arg, sub;
  if (needed >= 1) {
    SCRIPT_TRY(a, Need(row, 3));
    arg = a;
  }
  if (needed >= 2) {
    SCRIPT_TRY(s, Need(row, 4));
    sub = s;
  }
  ID = row[1];
  Predicate = pred;
  Argument = arg;
  SubArgument = sub;
  return {};
}

Status Else::Load(const Row& row, const Tables&) {
  if (row.size() < 2) return Fail(Errorf("else requires id: {}", FormatRow(row)));
  ID = row[1];
  return {};
}

Status End::Load(const Row& row, const Tables&) {
  if (row.size() < 2) return Fail(Errorf("end requires id: {}", FormatRow(row)));
  ID = row[1];
  return {};
}

Status Label::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(name, Need(row, 1));
  Name = name;
  Option = Opt(row, 2);
  Suboption = Opt(row, 3);
  return {};
}

Status Jump::Load(const Row& row, const Tables&) {
  return Take(row, 1, Destination);
}

Status FX::Load(const Row& row, const Tables&) {
  return Take(row, 1, Name);
}

Status Cake::Load(const Row& row, const Tables&) {
  return Take(row, 1, Name);
}

Status Achieve::Load(const Row& row, const Tables&) {
  return Take(row, 1, Name);
}

Status GoTo::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(scene, Need(row, 1));
  SceneName = scene;
  ID = Opt(row, 2);
  Variant = Opt(row, 3);
  return {};
}

Status Play::Load(const Row& row, const Tables&) {
  // A keyword alone means stop the music. It relies on the record still being empty, as nothing is
  // cleared here. Otherwise both directory and ID are needed.
  if (row.size() == 1) return {};
  SCRIPT_TRY(id, Need(row, 2));
  Directory = row[1];
  ID = id;
  return {};
}

Status Test::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(o, Need(row, 1));
  auto original = ParseDecimal(o);
  // Tested by hand instead of through SCRIPT_TRY so that the error can say which count failed and
  // show the row.
  if (!original) return Fail(Errorf("failed to parse test_ignore original count: {}", FormatRow(row)));
  SCRIPT_TRY(l, Need(row, 2));
  auto localized = ParseDecimal(l);
  if (!localized) return Fail(Errorf("failed to parse test_ignore translated count: {}", FormatRow(row)));
  Original = *original;
  Localized = *localized;
  return {};
}

Status Action::Load(const Row& row, const Tables&) {
  // One column holds all the names: "a|b" gives two entries.
  Names = Split(Opt(row, 1), '|');
  return {};
}

Status Object::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(op, Need(row, 1));
  if (op != "add" && op != "remove") return Fail(Errorf("invalid object operation: {}", op));
  SCRIPT_TRY(id, Need(row, 2));
  Operation = op;
  ID = id;
  Variant = Opt(row, 3);
  return {};
}

// Yields a value for S and NightWait and nullopt for any other record. A line reports 0 frames
// with its message, while a wait of 2 seconds reports 60 frames and an empty message. A further
// night type that stays on screen needs its own branch here, or it will come back as nullopt.
std::optional<NightContinuous> AsNightContinuous(const NightScript& s) {
  if (const auto* line = std::get_if<S>(&s)) {
    return NightContinuous{line->Expression(), line->Message(), line->Frames(), std::string(S::kKeyword)};
  }
  if (const auto* wait = std::get_if<NightWait>(&s)) {
    return NightContinuous{wait->Expression(), wait->Message(), wait->Frames(), std::string(NightWait::kKeyword)};
  }
  return std::nullopt;
}

}  // namespace game::script
