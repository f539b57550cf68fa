/*
 * Feeds short texts to the CSV reader and compares the records, the error messages and the result
 * at the end of the input, then checks how a script path is put together. Well-formed texts go
 * through a helper that unwraps the result, while the error tests call the reader directly.
 */
#include "game/util/csv.hpp"

#include <gtest/gtest.h>

#include "engine/fault.hpp"

namespace {

using game::util::CsvReader;
using game::util::Record;

// A parse failure is recorded with its message and turned into an empty list, so the caller's
// comparison can still run.
std::vector<Record> ReadAll(std::string_view text) {
  CsvReader r(text);
  auto all = r.ReadAll();
  EXPECT_TRUE(all.has_value()) << (all ? "" : all.error().Message());
  return all ? *all : std::vector<Record>{};
}

TEST(Csv, Rules) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<Record> want;
  } cases[] = {
      {"plain", "a,b\nc\n", {{"a", "b"}, {"c"}}},
      {"no final newline", "a,b", {{"a", "b"}}},
      {"crlf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"comment skipped", "# note\na\n", {{"a"}}},
      {"hash inside is text", "a,#b\n", {{"a", "#b"}}},
      {"quoted hash starts a record", "\"# 7p,7g\",\n", {{"# 7p,7g", ""}}},
      {"empty lines skipped", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
      {"commas only", ",,\n", {{"", "", ""}}},
      {"quoted comma and quotes", "\"x,\"\"y\"\"\",z\n", {{"x,\"y\"", "z"}}},
      {"quoted line break", "\"one\ntwo\",3\n", {{"one\ntwo", "3"}}},
      {"quoted crlf reads as lf", "\"one\r\ntwo\"\r\n", {{"one\ntwo"}}},
      {"spaces kept", " a , b \n", {{" a ", " b "}}},
      {"varying field counts", "a\nb,c,d\n", {{"a"}, {"b", "c", "d"}}},
      {"trailing empty field", "a,\n", {{"a", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.text), c.want) << c.name;
}

// Lines and columns count from 1: in the first text the stray quote is the fourth character, and
// in the second, column 6 is the x after the closing quote.
TEST(Csv, ErrorsNameLineAndColumn) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"a,b\"c\n", "parse error on line 1, column 4: bare \" in non-quoted-field"},
      {"ok\n\"abc\"x\n", "parse error on line 2, column 6: extraneous or missing \" in quoted-field"},
      {"\"never\nends\n", "record on line 1; parse error on line 2, column"},
  };
  for (const auto& c : cases) {
    CsvReader r(c.text);
    auto all = r.ReadAll();
    ASSERT_FALSE(all) << c.text;
    // Searching backwards from position 0 makes this a prefix test, so the unclosed quote case can
    // leave its column number open.
    EXPECT_EQ(all.error().Message().rfind(c.want, 0), 0u) << all.error().Message();
  }
}

TEST(Csv, EndOfInputIsAKind) {
  CsvReader r(std::string_view("a\n"));
  ASSERT_TRUE(r.Read());
  auto end = r.Read();
  ASSERT_FALSE(end);
  // The end arrives as an error of its own kind, which lets a caller tell it from a parse error.
  EXPECT_TRUE(end.error().Is(engine::ErrorKind::EndOfInput));
}

TEST(ScriptPath, NamesTheSetAndLanguage) {
  EXPECT_EQ(game::util::ScriptPath("ui.csv", 1, "zh-tw"), "scripts/prod/zh-tw/ui.csv");
  EXPECT_EQ(game::util::ScriptPath("ui.csv", 0, "en"), "scripts/demo/en/ui.csv");
  // Set 1 gives prod and set 0 gives demo; 2 is a fault, not a fallback to either.
  EXPECT_THROW(game::util::ScriptPath("ui.csv", 2, "en"), engine::FaultError);
}

}  // namespace
