/*
 * Holds one table of interface texts for the whole program and fills placeholders in them.
 * LoadUIText must run before the lookups, which otherwise find nothing and return empty texts. An
 * interpolated lookup fetches the template, adjusts the particle if the language setting is
 * Korean, and only then puts the values in.
 */
#include "game/util/uitext.hpp"

#include <fmt/ranges.h>

#include <unordered_map>

#include "engine/fault.hpp"
#include "game/settings/settings.hpp"
#include "game/util/csv.hpp"
#include "lib/assets.hpp"

namespace game::util {

namespace {

using Table = std::unordered_map<std::string, std::string>;

Table& LocalizedTexts() {
  static Table table;
  return table;
}

std::string GetI18NKey(std::string_view section, std::string_view key) {
  std::string k(section);
  k.push_back('.');
  k.append(key);
  return k;
}

// The last code point of a UTF-8 text, or -1 when it is malformed.
long LastRune(std::string_view s) {
  if (s.empty()) return -1;
  std::size_t start = s.size() - 1;
  // Steps back over at most three continuation bytes, since a UTF-8 sequence has no more than four
  // bytes.
  int back = 0;
  while (start > 0 && back < 3 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start, ++back;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(start);
  // The bytes from the lead to the end must match the length the lead announces, or the text
  // counts as malformed.
  std::size_t n = s.size() - start;
  long r;
  if (c < 0x80) return n == 1 ? c : -1;
  if ((c & 0xE0) == 0xC0 && n == 2) {
    r = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0 && n == 3) {
    r = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0 && n == 4) {
    r = c & 0x07;
  } else {
    return -1;
  }
  // Each further byte adds six bits: EC 9D 84 goes from 0xC to 0x31D to 0xC744, the syllable 을.
  for (std::size_t i = start + 1; i < s.size(); ++i) r = (r << 6) | (b(i) & 0x3F);
  return r;
}

}  // namespace

engine::Result<void> LoadUIText(std::string_view lang) {
  auto opened = OpenCSV(lib::FsPath(ScriptPath("ui.csv", StoryModeProduction, lang)), false);
  if (!opened) return engine::Fail(opened.error());
  Table& table = LocalizedTexts();
  // Cleared only once the file is open. A read error later on leaves the rows loaded up to then.
  table.clear();
  while (true) {
    auto record = opened->reader.Read();
    if (!record) {
      if (record.error().Is(engine::ErrorKind::EndOfInput)) return {};
      return engine::Fail(record.error());
    }
    if (record->size() < 3) engine::Fault(fmt::format("ui.csv record with {} fields: {}", record->size(), fmt::join(*record, ",")));
    // When a section and key occur twice, the later row wins.
    table[GetI18NKey((*record)[0], (*record)[1])] = (*record)[2];
  }
}

std::string GetLocalizedText(std::string_view section, std::string_view key) {
  const Table& table = LocalizedTexts();
  auto it = table.find(GetI18NKey(section, key));
  return it == table.end() ? std::string() : it->second;
}

engine::Result<std::string> Interpolate(std::string_view text, const Variables& variables) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t dollar = text.find("${", i);
    if (dollar == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, dollar - i));
    std::size_t close = text.find('}', dollar + 2);
    if (close == std::string_view::npos) return engine::Fail(engine::Errorf("unclosed placeholder in \"{}\"", text));
    std::string name(text.substr(dollar + 2, close - dollar - 2));
    auto it = variables.find(name);
    // Doubled braces print as single ones, so a missing name x is reported as ${x}.
    if (it == variables.end()) return engine::Fail(engine::Errorf("no value for placeholder ${{{}}}", name));
    out.append(it->second);
    // Goes on after the closing brace, so a "${" inside an inserted value is not expanded.
    i = close + 1;
  }
  return out;
}

engine::Result<std::string> GetLocalizedTextWithInterpolation(std::string_view section, std::string_view key,
                                                              const Variables& variables) {
  std::string text = GetLocalizedText(section, key);
  // Must come before Interpolate, because the rule finds its place by the "${name}" that filling
  // removes.
  if (settings::Current().Lang == "ko") text = ApplyKoreanObjectParticle(std::move(text), variables);
  return Interpolate(text, variables);
}

std::string ApplyKoreanObjectParticle(std::string text, const Variables& variables) {
  for (const auto& [name, value] : variables) {
    if (!IsKoreanWordEndsWithBatchim(value)) continue;
    const std::string from = "${" + name + "}를";
    std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), "${" + name + "}을");
  }
  return text;
}

bool IsKoreanWordEndsWithBatchim(std::string_view text) {
  long r = LastRune(text);
  // This also turns away the -1 of an empty or malformed text.
  if (r < 0xAC00 || r > 0xD7A3) return false;
  // Syllables come in runs of 28 that share their first sounds, and the first of each run has no
  // final consonant: 가 gives 0, 각 gives 1.
  return (r - 0xAC00) % 28 != 0;
}

}  // namespace game::util
