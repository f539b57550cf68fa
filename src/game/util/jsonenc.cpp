/*
 * Builds JSON text in a single string as calls arrive, using a stack of open containers to decide
 * where commas, line breaks and indentation go. Value calls first run BeforeValue. Key writes the
 * comma and line break of an object member itself and sets a flag, so the value after it lands
 * directly behind the colon. Keys and strings share AppendJsonString, which checks the text one
 * UTF-8 sequence at a time. Begin and End calls must pair up, and a value inside an object needs a
 * Key first.
 */
#include "game/util/jsonenc.hpp"

#include "engine/fault.hpp"

namespace game::util {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is malformed.
std::size_t ValidRuneLength(std::string_view s, std::size_t i, std::uint32_t* rune) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n;
  std::uint32_t r;
  std::uint32_t min;
  if (c < 0x80) {
    *rune = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    // min is the smallest code point that needs this many bytes, so overlong forms fail below: C0
    // 80 decodes to 0, under 0x80.
    n = 2, r = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, r = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, r = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // E2 82 AC builds up as 0x2, 0x82, then 0x20AC.
    r = (r << 6) | (b(i + k) & 0x3F);
  }
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  *rune = r;
  return n;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t r = 0;
    std::size_t n = ValidRuneLength(s, i, &r);
    if (n == 0) {
      out += "\\ufffd";
      // Skips one byte only, so valid text after a broken lead byte survives; a text ending in E2
      // 82 yields two replacements.
      ++i;
      continue;
    }
    if (n == 1) {
      char c = s[i];
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          if (r < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out.push_back(kHex[r >> 4]);
            out.push_back(kHex[r & 0xF]);
          } else {
            out.push_back(c);
          }
      }
    } else if (r == 0x2028 || r == 0x2029) {
      out += r == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
}

void JsonWriter::NewLine(std::size_t depth) {
  if (indent_ == 0) return;
  out_.push_back('\n');
  out_.append(depth * std::size_t(indent_), ' ');
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& top = stack_.back();
  if (top.object) engine::Fault("json writer: value without a key");
  // The count is tested before it grows, so the first element gets no comma.
  if (top.count++ > 0) out_.push_back(',');
  NewLine(stack_.size());
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_.push_back('{');
  stack_.push_back({true, 0});
}

void JsonWriter::EndObject() {
  if (stack_.empty() || !stack_.back().object) engine::Fault("json writer: unbalanced object");
  // Read before the pop, which then leaves the parent's depth for the closing brace. An empty
  // object skips the line break and stays {}.
  bool any = stack_.back().count > 0;
  stack_.pop_back();
  if (any) NewLine(stack_.size());
  out_.push_back('}');
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_.push_back('[');
  stack_.push_back({false, 0});
}

void JsonWriter::EndArray() {
  if (stack_.empty() || stack_.back().object) engine::Fault("json writer: unbalanced array");
  bool any = stack_.back().count > 0;
  stack_.pop_back();
  if (any) NewLine(stack_.size());
  out_.push_back(']');
}

void JsonWriter::Key(std::string_view key) {
  if (stack_.empty() || !stack_.back().object || after_key_) engine::Fault("json writer: key outside an object");
  Level& top = stack_.back();
  if (top.count++ > 0) out_.push_back(',');
  NewLine(stack_.size());
  AppendJsonString(out_, key);
  out_ += indent_ == 0 ? ":" : ": ";
  after_key_ = true;
}

void JsonWriter::String(std::string_view s) {
  BeforeValue();
  AppendJsonString(out_, s);
}

void JsonWriter::Int(std::int64_t v) {
  BeforeValue();
  out_ += std::to_string(v);
}

void JsonWriter::Bool(bool v) {
  BeforeValue();
  out_ += v ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

}  // namespace game::util
