// The CSV reading rules shared by every table and script of the tree:
// comma separated; "#" at the start of a line (outside quotes) comments it
// out; quoted fields may hold commas, line breaks and doubled quotes; CR LF
// reads as LF; empty lines are skipped; records may have any number of
// fields; nothing is trimmed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace game::util {

using Record = std::vector<std::string>;

class CsvReader {
 public:
  CsvReader() = default;
  explicit CsvReader(std::span<const std::uint8_t> data) : data_(data) {}
  explicit CsvReader(std::string_view text)
      : data_(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) {}

  // The next record; at the end an error of kind EndOfInput ("EOF").
  // Malformed input gives "parse error on line L, column C: ..." (with
  // "record on line S; " in front when the record began on an earlier line).
  engine::Result<Record> Read();

  // Every remaining record.
  engine::Result<std::vector<Record>> ReadAll();

 private:
  bool NextLine(std::string& line);  // false at the end of input

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  int line_ = 0;
};

engine::Error EndOfInput();

// Opens a file of the tree (a path already passed through lib::FsPath). An
// open error is returned unchanged. With has_header the first record is read
// and dropped; a failure there is returned together with the reader, so the
// result holds both.
struct OpenedCsv {
  CsvReader reader;
  engine::Error header_error;  // kind Other with empty message when none
  bool has_header_error = false;
};
engine::Result<OpenedCsv> OpenCSV(std::string_view path, bool has_header);

// OpenCSV of FsPath("data/" + name).
engine::Result<OpenedCsv> OpenDataCSV(std::string_view name, bool has_header);

// The bytes of FsPath("data/" + name); a failed open is wrapped as
// "failed to open data file: %w".
engine::Result<std::string> OpenDataFile(std::string_view name);

inline constexpr int StoryModeDemo = 0;
inline constexpr int StoryModeProduction = 1;

// "scripts/<set>/<lang>/<name>" with set "demo" (0) or "prod" (1); any other
// mode is a fault ("unreachable").
std::string ScriptPath(std::string_view name, int mode, std::string_view lang);

}  // namespace game::util
