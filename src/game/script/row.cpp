/*
 * Reads the columns of a row as plain text, trimmed text, parts or numbers. Need holds the bounds
 * check for required columns and Take builds on it, while Opt gives an empty string instead of
 * failing. Input that cannot be read comes back as a failed Result quoting it.
 */
#include "game/script/row.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace game::script {

std::string FormatRow(const Row& row) {
  return fmt::format("[{}]", fmt::join(row, " "));
}

engine::Result<std::string> Need(const Row& row, std::size_t i) {
  if (i >= row.size()) return engine::Fail(engine::Errorf("missing column {} in {}", i, FormatRow(row)));
  return row[i];
}

engine::Result<void> Take(const Row& row, std::size_t i, std::string& field) {
  auto column = Need(row, i);
  if (!column) return engine::Fail(column.error());
  // Reached only on success, so field keeps its old value on an error; column is a copy, so row
  // stays intact.
  field = std::move(*column);
  return {};
}

std::string Opt(const Row& row, std::size_t i) { return i < row.size() ? row[i] : std::string(); }

namespace {

// Decodes one UTF-8 code point at s[i]; returns its length (1 for bad bytes,
// which then count as no space).
std::size_t Decode(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    cp = 0xFFFD;
    return 1;
  }
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) {
      cp = 0xFFFD;
      return 1;
    }
    // Each continuation byte adds six bits: E3 80 80 starts as 3, becomes 0xC0, then 0x3000, which
    // IsSpace accepts.
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

bool IsSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::string TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    char32_t cp;
    std::size_t n = Decode(s, begin, cp);
    if (!IsSpace(cp)) break;
    begin += n;
  }
  // Scan forward remembering where the last non-space ends.
  std::size_t end = begin;
  // A later non-space moves end past inner spaces, so "a b " ends at 3; with spaces only, end
  // stays at begin.
  for (std::size_t i = begin; i < s.size();) {
    char32_t cp;
    std::size_t n = Decode(s, i, cp);
    i += n;
    if (!IsSpace(cp)) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

engine::Result<std::int64_t> ParseDecimal(std::string_view s) {
  std::string_view digits = s;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return engine::Fail(engine::Errorf("invalid decimal integer \"{}\"", s));
  }
  // Accumulate as a negative number so the minimum value fits.
  std::int64_t v = 0;
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  for (char c : digits) {
    int d = c - '0';
    // Division truncates toward zero, so this tests v * 10 - d < min without overflowing. With v
    // at -922337203685477580, a digit 8 passes and gives min, while 9 fails.
    if (v < (min + d) / 10) return engine::Fail(engine::Errorf("decimal integer out of range \"{}\"", s));
    v = v * 10 - d;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so it is accepted only with a minus sign.
    if (v == min) return engine::Fail(engine::Errorf("decimal integer out of range \"{}\"", s));
    v = -v;
  }
  return v;
}

engine::Result<double> ParseFloat(std::string_view s) {
  std::string_view t = s;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The ptr test refuses trailing text such as "1.5x"; from_chars also reads "inf" and "nan",
  // which isfinite refuses.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) {
    return engine::Fail(engine::Errorf("invalid number \"{}\"", s));
  }
  return v;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      // After a trailing separator start equals s.size(), which substr accepts, so "a,,b," gives
      // "a", "", "b", "".
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
}

}  // namespace game::script
