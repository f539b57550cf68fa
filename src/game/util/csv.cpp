/*
 * Turns CSV bytes into records with a cursor that only moves forward. NextLine cuts off one line
 * and evens out its ending, Read parses one record from it and pulls in further lines while a
 * quoted field stays open, and ReadAll repeats Read until the EndOfInput error. The openers put a
 * reader over a file of the tree or return its text. A reader holds a span and no copy, so the
 * bytes must outlive it.
 */
#include "game/util/csv.hpp"

#include "engine/fault.hpp"
#include "lib/assets.hpp"

namespace game::util {

using engine::Error;
using engine::ErrorKind;
using engine::Fail;

Error EndOfInput() { return Error("EOF", ErrorKind::EndOfInput); }

// A line that had a line feed comes back with one "\n" at its end, for LF and CR LF alike, while a
// last line without one comes back bare: "a\r\nb" gives "a\n" and then "b". Read relies on this to
// tell an empty line from the end of input.
bool CsvReader::NextLine(std::string& line) {
  line.clear();
  if (pos_ >= data_.size()) return false;
  std::size_t end = pos_;
  while (end < data_.size() && data_[end] != '\n') ++end;
  bool had_newline = end < data_.size();
  line.assign(reinterpret_cast<const char*>(data_.data()) + pos_, end - pos_);
  pos_ = had_newline ? end + 1 : end;
  // Comments, empty lines and lines inside quotes are counted too, so errors give the line number
  // within the input.
  ++line_;
  if (had_newline) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.push_back('\n');
  } else if (!line.empty() && line.back() == '\r') {
    line.pop_back();  // a lone CR before the end of input is dropped
  }
  return true;
}

engine::Result<Record> CsvReader::Read() {
  std::string line;
  // Skip comments and empty lines.
  while (true) {
    if (!NextLine(line)) return Fail(EndOfInput());
    // Only the first line of a record is tested. Continuation lines of a quoted field come from
    // the NextLine call further down, so "#" and empty lines inside quotes stay text.
    if (line[0] == '#') continue;
    if (line == "\n") continue;
    break;
  }
  // A quoted field can move line_ on, so the starting line is kept for the error text.
  const int record_line = line_;
  auto parse_error = [&](int col, std::string_view what) {
    if (record_line != line_) {
      return Error(fmt::format("record on line {}; parse error on line {}, column {}: {}", record_line, line_, col, what));
    }
    return Error(fmt::format("parse error on line {}, column {}: {}", line_, col, what));
  };

  Record record;
  std::size_t i = 0;  // position in line
  auto at_line_end = [&](std::size_t p) { return p >= line.size() || (line[p] == '\n' && p + 1 == line.size()); };
  while (true) {
    std::string field;
    // Also reached after a trailing comma, where it adds an empty last field: "a,\n" gives "a" and
    // "".
    if (i >= line.size() || line[i] != '"') {
      // Plain field up to the next comma or the line end.
      std::size_t end = i;
      while (end < line.size() && line[end] != ',' && !(line[end] == '\n' && end + 1 == line.size())) ++end;
      std::string_view f(line.data() + i, end - i);
      if (auto q = f.find('"'); q != std::string_view::npos) {
        // Columns count bytes from 1. In a,b"c the field starts at i = 2 and the quote is at q = 1
        // within it, so the column is 4.
        return Fail(parse_error(int(i + q + 1), "bare \" in non-quoted-field"));
      }
      record.emplace_back(f);
      if (end < line.size() && line[end] == ',') {
        i = end + 1;
        continue;
      }
      return record;
    }
    // Quoted field, possibly spanning lines.
    std::size_t p = i + 1;
    while (true) {
      // With "a""b",c the first quote found is doubled, so one quote is added and the scan goes on
      // behind the pair; the next is followed by a comma, which ends the field as a"b.
      std::size_t q = line.find('"', p);
      if (q == std::string::npos) {
        field.append(line, p, std::string::npos);
        if (!NextLine(line)) {
          return Fail(parse_error(int(field.size()) + 1, "extraneous or missing \" in quoted-field"));
        }
        p = 0;
        continue;
      }
      field.append(line, p, q - p);
      std::size_t after = q + 1;
      if (after < line.size() && line[after] == '"') {
        field.push_back('"');
        p = after + 1;
      } else if (after < line.size() && line[after] == ',') {
        record.push_back(std::move(field));
        i = after + 1;
        break;
      } else if (at_line_end(after)) {
        record.push_back(std::move(field));
        return record;
      } else {
        return Fail(parse_error(int(after + 1), "extraneous or missing \" in quoted-field"));
      }
    }
  }
}

engine::Result<std::vector<Record>> CsvReader::ReadAll() {
  std::vector<Record> out;
  while (true) {
    auto r = Read();
    if (!r) {
      // The end of input is the normal way out; another error discards the records gathered so
      // far.
      if (r.error().Is(ErrorKind::EndOfInput)) return out;
      return Fail(r.error());
    }
    out.push_back(std::move(*r));
  }
}

engine::Result<OpenedCsv> OpenCSV(std::string_view path, bool has_header) {
  auto bytes = lib::ReadFile(path);
  if (!bytes) return Fail(bytes.error());
  OpenedCsv opened{CsvReader(*bytes), Error(), false};
  if (has_header) {
    auto header = opened.reader.Read();
    // The open still succeeds here. An empty file is one such case, with EOF as the header error.
    if (!header) {
      opened.header_error = header.error();
      opened.has_header_error = true;
    }
  }
  return opened;
}

engine::Result<OpenedCsv> OpenDataCSV(std::string_view name, bool has_header) {
  return OpenCSV(lib::FsPath(fmt::format("data/{}", name)), has_header);
}

engine::Result<std::string> OpenDataFile(std::string_view name) {
  auto bytes = lib::ReadFile(lib::FsPath(fmt::format("data/{}", name)));
  if (!bytes) return Fail(engine::Wrapf(bytes.error(), "failed to open data file"));
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// The result has not been through lib::FsPath, unlike the paths built for the data files above.
std::string ScriptPath(std::string_view name, int mode, std::string_view lang) {
  std::string_view set;
  switch (mode) {
    case StoryModeDemo: set = "demo"; break;
    case StoryModeProduction: set = "prod"; break;
    default: engine::Fault("unreachable");
  }
  return fmt::format("scripts/{}/{}/{}", set, lang, name);
}

}  // namespace game::util
