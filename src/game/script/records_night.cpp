/*
 * Checks the rows of night commands and stores their arguments. Candidate lists come as one column
 * split on "|"; the first list is looked up in the tables, and the second is only compared with
 * the first. S and NightWait keep their fields private and offer the same Expression, Message and
 * Frames, so a line and a pause can be read alike.
 */
#include <algorithm>

#include "game/script/records.hpp"

namespace game::script {

using engine::Errorf;
using engine::Fail;

namespace {

bool Contains(const std::vector<std::string>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

Status S::Load(const Row& row, const Tables&) {
  if (row.size() != 3) return Fail(Errorf("invalid S row: {}", FormatRow(row)));
  expression_ = row[1];
  msg_ = row[2];
  return {};
}

const std::string& NightWait::Message() const {
  // The accessor returns a reference, so the empty text needs storage that outlives the call; a
  // static local gives it, where a temporary would dangle.
  static const std::string empty;
  return empty;
}

Status NightWait::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(expression, Need(row, 1));
  if (row.size() < 3) return Fail(Errorf("wait requires seconds: {}", FormatRow(row)));
  SCRIPT_TRY(seconds, ParseDecimal(row[2]));
  // Frames are seconds times 30: refuse what would not fit.
  if (seconds > INT64_MAX / 30 || seconds < INT64_MIN / 30) {
    return Fail(Errorf("wait seconds out of range: {}", FormatRow(row)));
  }
  // Seconds are stored as read and Frames() multiplies on each call, 2 giving 60. The range check
  // above keeps that product from overflowing in either direction.
  expression_ = expression;
  seconds_ = seconds;
  return {};
}

Status Allow::Load(const Row& row, const Tables& tables) {
  if (row.size() < 2) return Fail(Errorf("allow requires visibles and alloweds: {}", FormatRow(row)));
  std::vector<std::string> visibles, alloweds;
  // Split is skipped for an empty column, which leaves the list empty. The third column may be
  // absent, and then nothing is allowed. If visibles is empty, any allowed entry is refused.
  if (!row[1].empty()) visibles = Split(row[1], '|');
  if (row.size() >= 3 && !row[2].empty()) alloweds = Split(row[2], '|');
  for (const auto& v : visibles) {
    if (!tables.IsCandidate(v)) return Fail(Errorf("invalid allow visible candidate: {}", FormatRow(row)));
  }
  for (const auto& a : alloweds) {
    if (!Contains(visibles, a)) return Fail(Errorf("invalid allow allowed candidate: {}", FormatRow(row)));
  }
  Visibles = std::move(visibles);
  Alloweds = std::move(alloweds);
  return {};
}

Status Q::Load(const Row& row, const Tables& tables) {
  if (row.size() < 3) return Fail(Errorf("q requires visibles and availables: {}", FormatRow(row)));
  auto visibles = Split(row[1], '|');
  auto availables = Split(row[2], '|');
  for (const auto& v : visibles) {
    if (!tables.IsCandidate(v)) return Fail(Errorf("invalid q visible candidate: {}", FormatRow(row)));
  }
  // "nop" is the one entry that need not be visible. With visibles "a|b", availables "b|nop"
  // passes and "c" fails. Unlike Allow, both columns must be present.
  for (const auto& a : availables) {
    if (a != "nop" && !Contains(visibles, a)) return Fail(Errorf("invalid q available candidate: {}", FormatRow(row)));
  }
  Visibles = std::move(visibles);
  Availables = std::move(availables);
  return {};
}

Status List::Load(const Row&, const Tables&) { return {}; }
Status Undead::Load(const Row&, const Tables&) { return {}; }

Status Pose::Load(const Row& row, const Tables&) {
  // The field has the struct's own name, which C++ permits only while the struct declares no
  // constructor; adding one would break the build.
  return Take(row, 1, this->Pose);
}

Status Size::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(s, Need(row, 1));
  auto level = ParseDecimal(s);
  // The failed parse is tested first, so *level is read only when there is a number. Levels -1 to
  // 2 pass.
  if (!level || *level < SIZE_LEVEL_MIN || *level > SIZE_LEVEL_MAX) {
    return Fail(Errorf("failed to parse size level: {}", FormatRow(row)));
  }
  Level = *level;
  return {};
}

Status DPlay::Load(const Row& row, const Tables&) {
  if (row.size() != 3) return Fail(Errorf("invalid dplay row: {}", FormatRow(row)));
  Directory = row[1];
  ID = row[2];
  return {};
}

Status DSect::Load(const Row& row, const Tables&) {
  if (row.size() != 2) return Fail(Errorf("invalid dset row: {}", FormatRow(row)));
  SectionName = row[1];
  return {};
}

Status Misc::Load(const Row& row, const Tables&) {
  if (row.size() < 3) return Fail(Errorf("misc requires name and option: {}", FormatRow(row)));
  Name = row[1];
  Option = row[2];
  return {};
}

}  // namespace game::script
