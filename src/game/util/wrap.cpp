/*
 * Wraps text into rows by inserting line feeds, with the way chosen by the first two letters of
 * the language code. Japanese and Chinese go through WrapWidth, and WrapText then moves closing
 * marks back a row. The word wraps split the text at its own line feeds, wrap each row on its
 * decoded characters and join the rows again, so they measure columns or characters, not bytes.
 */
#include "game/util/wrap.hpp"

#include <vector>

#include "engine/fault.hpp"
#include "game/util/textwidth.hpp"

namespace game::util {

namespace {

std::string_view LangPrefix(std::string_view lang) {
  if (lang.size() < 2) engine::Fault("language code too short: " + std::string(lang));
  return lang.substr(0, 2);
}

// An empty text gives one empty row and a trailing line feed an empty last row ("a\n" gives "a"
// and ""), so Join restores the exact text.
std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos) {
      rows.emplace_back(s.substr(start));
      return rows;
    }
    rows.emplace_back(s.substr(start, nl - start));
    start = nl + 1;
  }
}

std::string Join(const std::vector<std::string>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += rows[i];
  }
  return out;
}

// The words of a row, split at runs of white space.
std::vector<std::u32string> Words(std::u32string_view row) {
  std::vector<std::u32string> words;
  std::u32string cur;
  for (char32_t c : row) {
    if (IsSpace(c)) {
      if (!cur.empty()) words.push_back(std::move(cur));
      // A moved-from string has no guaranteed content, so cur is emptied before the next word.
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

int Width(std::u32string_view s) {
  int w = 0;
  for (char32_t c : s) w += RuneWidth(c);
  return w;
}

std::string WrapEastAsian(std::string_view text, int width) {
  std::vector<std::string> rows = SplitLines(WrapWidth(text, width));
  // Row 0 has no row before it. One mark moves per row: with rows "あい" and "。う" the three bytes of
  // "。" go to the first, giving "あい。" and "う".
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::string mark = getKinsokuCode(rows[i]);
    if (mark.empty()) continue;
    rows[i - 1] += mark;
    rows[i].erase(0, mark.size());
  }
  std::vector<std::string> kept;
  for (auto& r : rows) {
    // A row that held just a mark is empty by now and would show as a blank line.
    if (!r.empty()) kept.push_back(std::move(r));
  }
  return Join(kept);
}

std::string WrapWords(std::string_view text, int width) {
  std::vector<std::string> rows = SplitLines(text);
  for (auto& row : rows) {
    std::vector<std::u32string> words = Words(DecodeUTF8(row));
    std::string out;
    int running = 0;
    for (const auto& w : words) {
      int ww = Width(w);
      // The 1 is the space before the word: at width 10, "hello" and "four" fit (5 + 4 + 1 = 10),
      // "hello" and "world" do not (11).
      if (running + ww + 1 > width) {
        out.push_back('\n');
        out += EncodeUTF8(w);
        running = ww;
      } else if (running != 0) {
        out.push_back(' ');
        out += EncodeUTF8(w);
        running += ww + 1;
      } else {
        out = EncodeUTF8(w);
        running = ww;
      }
    }
    row = std::move(out);
  }
  return Join(rows);
}

}  // namespace

std::string getKinsokuCode(std::string_view line) {
  // Must come before the table, where ".." would match an ellipsis and tear it apart.
  if (line.starts_with("...") || line.starts_with("――――")) return "";
  // The first match wins, so ".." has to stand before "."; otherwise one dot of the two would stay
  // behind.
  static constexpr std::string_view marks[] = {"。", "、", "，", "？", "！", "?", "..", ".", "—"};
  for (auto m : marks) {
    if (line.starts_with(m)) return std::string(m);
  }
  return "";
}

std::string WrapText(std::string_view text, int width, std::string_view lang) {
  auto p = LangPrefix(lang);
  if (p == "ja" || p == "zh") return WrapEastAsian(text, width);
  return WrapWords(text, width);
}

std::string PrimitiveWrapText(std::string_view text, int width, std::string_view lang) {
  auto p = LangPrefix(lang);
  if (p == "ja" || p == "zh") return WrapWidth(text, width);
  // WrapText sends "ko" to WrapWords, so Korean is measured in columns, while the languages below
  // are measured in characters.
  if (p == "ko") return WrapText(text, width, lang);
  return PlainWordWrap(text, width);
}

std::string PlainWordWrap(std::string_view text, int limit) {
  std::vector<std::string> rows = SplitLines(text);
  for (auto& row : rows) {
    std::u32string r = DecodeUTF8(row);
    std::u32string out;
    std::size_t lineLen = 0;  // characters on the current output line
    std::size_t i = 0;
    while (i < r.size()) {
      std::size_t s = i;
      while (i < r.size() && IsSpace(r[i])) ++i;
      std::u32string_view space(r.data() + s, i - s);
      std::size_t w = i;
      while (i < r.size() && !IsSpace(r[i])) ++i;
      std::u32string_view word(r.data() + w, i - w);
      if (word.empty()) {
        // Trailing white space stays while it fits.
        if (lineLen + space.size() <= static_cast<std::size_t>(limit)) out += space;
        break;
      }
      // A break drops the white space before the word: with limit 10, "hello world" needs 5 + 1 +
      // 5 = 11 and becomes two rows. An empty line takes its word whatever the length, so a long
      // word makes no blank line.
      if (lineLen > 0 && lineLen + space.size() + word.size() > static_cast<std::size_t>(limit)) {
        out.push_back(U'\n');
        out += word;
        lineLen = word.size();
      } else {
        out += space;
        out += word;
        lineLen += space.size() + word.size();
      }
    }
    row = EncodeUTF8(out);
  }
  return Join(rows);
}

}  // namespace game::util
