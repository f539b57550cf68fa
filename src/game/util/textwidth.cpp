/*
 * Converts between UTF-8 and code points, measures code points in columns, and cuts or wraps text
 * by those widths. Measuring, cutting and wrapping decode through DecodeUTF8 first, and the last
 * two write back through AppendUTF8. Malformed bytes therefore leave a cut or a wrap as U+FFFD,
 * while SplitUTF8 and a text that already fits keep their original bytes.
 */
#include "game/util/textwidth.hpp"

#include <utf8proc.h>

#include <algorithm>

namespace game::util {

std::size_t DecodeOneUTF8(std::string_view s, char32_t* c) {
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()), static_cast<utf8proc_ssize_t>(s.size()), &cp);
  if (n <= 0) return 0;
  *c = static_cast<char32_t>(cp);
  return static_cast<std::size_t>(n);
}

std::u32string DecodeUTF8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t at = 0; at < s.size();) {
    char32_t c = U'\uFFFD';
    const std::size_t n = DecodeOneUTF8(s.substr(at), &c);
    out.push_back(n == 0 ? U'\uFFFD' : c);
    // A bad byte advances by one, so the loop cannot stall and picks up again at the next good
    // sequence.
    at += n == 0 ? 1 : n;
  }
  return out;
}

std::vector<std::string> SplitUTF8(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte alone sets the length; a stray continuation byte fits no pattern and counts as
    // 1.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text keeps just the bytes that are there.
    n = std::min(n, s.size() - i);
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

void AppendUTF8(std::string& out, char32_t c) {
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  if (n <= 0) {
    n = utf8proc_encode_char(0xFFFD, buf);
  }
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string EncodeUTF8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUTF8(out, c);
  return out;
}

int RuneWidth(char32_t c) {
  if (c > 0x10FFFF) return 1;
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  return w < 0 ? 0 : w;
}

int StringWidth(std::string_view s) {
  int w = 0;
  for (char32_t c : DecodeUTF8(s)) w += RuneWidth(c);
  return w;
}

std::string TruncateWidth(std::string_view s, int limit, std::string_view tail) {
  if (StringWidth(s) <= limit) return std::string(s);
  // With limit 10 and a tail of width 3, 7 columns remain for text. A tail wider than the limit
  // makes this negative, and the tail alone is returned.
  int budget = limit - StringWidth(tail);
  std::string out;
  int w = 0;
  for (char32_t c : DecodeUTF8(s)) {
    int cw = RuneWidth(c);
    if (w + cw > budget) break;
    AppendUTF8(out, c);
    w += cw;
  }
  out.append(tail);
  return out;
}

std::string WrapWidth(std::string_view s, int limit) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  int width = 0;
  for (char32_t c : DecodeUTF8(s)) {
    if (c == U'\n') {
      out.push_back('\n');
      width = 0;
      continue;
    }
    int cw = RuneWidth(c);
    // With limit 5, three characters of width 2 reach 2 and 4, and the third would make 6, so it
    // starts a new line.
    if (width + cw > limit) {
      out.push_back('\n');
      width = 0;
    }
    AppendUTF8(out, c);
    width += cw;
  }
  return out;
}

bool IsSpace(char32_t c) {
  switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace game::util
