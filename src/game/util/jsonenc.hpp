// A streaming JSON writer for the game's own files: compact, or indented by
// two spaces per level with "key": value and [] / {} for empty containers.
// Texts are escaped as the save files have always been written: control
// characters, <, > and &, U+2028 and U+2029 as \u escapes, and malformed
// UTF-8 replaced by U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game::util {

class JsonWriter {
 public:
  // indent 0 writes compact JSON.
  explicit JsonWriter(int indent = 0) : indent_(indent) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view s);
  void Int(std::int64_t v);
  void Bool(bool v);
  void Null();

  const std::string& Text() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  struct Level {
    bool object;
    int count;
  };
  void BeforeValue();
  void NewLine(std::size_t depth);

  int indent_;
  std::string out_;
  std::vector<Level> stack_;
  bool after_key_ = false;
};

// The quoted, escaped form of a text.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace game::util
