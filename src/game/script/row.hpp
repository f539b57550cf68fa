// Rows of a script file and the small readers the command records share.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace game::script {

// One prepared CSV record: column 0 is the keyword, the rest its arguments.
using Row = std::vector<std::string>;

// "[a b c]": how messages show a row.
std::string FormatRow(const Row& row);

// Column i, or a load error naming the row when the row is too short.
engine::Result<std::string> Need(const Row& row, std::size_t i);

// Sets field to the required column i.
engine::Result<void> Take(const Row& row, std::size_t i, std::string& field);

// Column i, or empty when the row is too short.
std::string Opt(const Row& row, std::size_t i);

// Removes Unicode white space from both ends of a UTF-8 text.
std::string TrimSpace(std::string_view s);

// Base 10, optional sign, digits only, signed 64-bit range.
engine::Result<std::int64_t> ParseDecimal(std::string_view s);

// A finite decimal floating-point number.
engine::Result<double> ParseFloat(std::string_view s);

// Splits at every separator; an empty text gives one empty part.
std::vector<std::string> Split(std::string_view s, char sep);

// The data-table lookups some records check their columns against. The
// speaker IDs also decide which rows are spoken lines.
class Tables {
 public:
  virtual ~Tables() = default;
  virtual bool IsSpeaker(std::string_view id) const = 0;
  virtual bool IsFace(std::string_view id) const = 0;
  virtual bool IsCandidate(std::string_view id) const = 0;
};

// Tables held as plain sets (tests, tools, or a snapshot of the game tables).
class SetTables : public Tables {
 public:
  std::set<std::string, std::less<>> Speakers;
  std::set<std::string, std::less<>> Faces;
  std::set<std::string, std::less<>> Candidates;

  bool IsSpeaker(std::string_view id) const override { return Speakers.find(id) != Speakers.end(); }
  bool IsFace(std::string_view id) const override { return Faces.find(id) != Faces.end(); }
  bool IsCandidate(std::string_view id) const override { return Candidates.find(id) != Candidates.end(); }
};

}  // namespace game::script

// Binds the value of a Result to var, or returns its error from the caller.
#define SCRIPT_TRY(var, expr)                                         \
  auto var##_result = (expr);                                         \
  if (!var##_result) return engine::Fail(std::move(var##_result).error()); \
  auto var = std::move(*var##_result)
