/*
 * Turns a story script's CSV file into a list of typed commands. A loader checks the name and
 * language and forms a path, the file source opens it, and the first column of each row picks the
 * command type whose Load reads the rest. The three script kinds share the same templates and
 * differ in their variant type and KindText entry. The first bad row ends the load with an error,
 * so a caller gets a complete list or none.
 */
#include "game/script/loader.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lib/assets.hpp"

namespace game::script {

using engine::Errorf;
using engine::Fail;
using engine::Wrapf;

// The name becomes part of a file path, so dots, slashes and spaces are refused: "day_2-b" passes,
// while "a/b", "../a" and an empty name do not.
bool IsValidScriptName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {

std::string ProdPath(std::string_view file_name, std::string_view lang) {
  return lib::FsPath(util::ScriptPath(file_name, util::StoryModeProduction, lang));
}

// Formats the file name of a named script, after checking name and language.
engine::Result<ScriptFile> NamedFile(const std::shared_ptr<const ScriptFs>& fs, std::string_view format,
                                     std::string_view name, std::string_view lang) {
  if (!IsValidScriptName(name)) return Fail(Errorf("invalid script name \"{}\"", name));
  if (!IsValidScriptName(lang)) return Fail(Errorf("invalid language code \"{}\"", lang));
  // The format is a run-time string, so the compiler does not check its placeholder; it needs one
  // "{}". With "basic/{}.csv" the name "prologue" gives the file name "basic/prologue.csv".
  return ScriptFile{fs, ProdPath(fmt::format(fmt::runtime(format), name), lang)};
}

// A null source means the embedded files; all loaders made that way share one instance.
std::shared_ptr<const ScriptFs> OrEmbedded(std::shared_ptr<const ScriptFs> fs) {
  if (fs) return fs;
  static const auto embedded = std::make_shared<const EmbeddedFs>();
  return embedded;
}

// ---------------------------------------------------------------- rows to records

template <class T>
bool Matches(std::string_view keyword, const Tables& tables) {
  // A command type with its own static Matches decides for itself and may ask the tables. Any
  // other type needs a keyword exactly equal to kKeyword, case included.
  if constexpr (requires { T::Matches(keyword, tables); }) {
    return T::Matches(keyword, tables);
  } else {
    return keyword == T::kKeyword;
  }
}

// Tries the variant's types in their declared order and the first match wins. A type with a broad
// Matches therefore hides later ones that would accept the same keyword.
template <class Script, std::size_t I = 0>
std::optional<Script> FromKeyword(std::string_view keyword, const Tables& tables) {
  if constexpr (I == std::variant_size_v<Script>) {
    return std::nullopt;
  } else {
    using T = std::variant_alternative_t<I, Script>;
    // The command is only default-made here; its fields are read from the row later, by Load.
    if (Matches<T>(keyword, tables)) return Script(std::in_place_index<I>);
    return FromKeyword<Script, I + 1>(keyword, tables);
  }
}

// The wording of one script kind's errors.
struct KindText {
  const char* kind;  // "basic", "day", "night"
  bool row_in_load_error;
  // Also selects the misc wording in Parse when the script has no name.
  bool keeps_trailing_columns;
};
constexpr KindText kBasic{"basic", true, false};
constexpr KindText kDay{"day", false, false};
constexpr KindText kNight{"night", false, true};

// The row must have a first column. Prepare ensures this for parsed files; whoever calls the
// generate functions directly has to ensure it.
template <class Script>
engine::Result<Script> FromRow(const Row& row, const Tables& tables, const KindText& k) {
  auto script = FromKeyword<Script>(row.at(0), tables);
  if (!script) {
    return Fail(Wrapf(Errorf("unknown {} command: {}", k.kind, row[0]), "failed to find {} script", k.kind));
  }
  // Load fills the chosen command in place, inside the variant that is then returned.
  Status loaded = std::visit([&](auto& r) { return r.Load(row, tables); }, *script);
  if (!loaded) {
    if (k.row_in_load_error) return Fail(Wrapf(loaded.error(), "failed to load {} script {}", k.kind, FormatRow(row)));
    return Fail(Wrapf(loaded.error(), "failed to load {} script", k.kind));
  }
  return std::move(*script);
}

// Prepares one CSV record; false when it is to be skipped.
bool Prepare(Row& row, bool keep_trailing) {
  // Cells "a", "b", "", "" shrink to "a", "b", and a row of nothing but empty cells is skipped.
  // Night rows keep their full width, so their Load sees the empty columns at the end.
  if (!keep_trailing) {
    while (!row.empty() && row.back().empty()) row.pop_back();
    if (row.empty()) return false;
  }
  if (row.empty()) return false;
  // Only the keyword is trimmed; the other cells reach Load as written. A first cell of blanks
  // becomes empty here, which skips the row even when later cells hold text.
  row[0] = TrimSpace(row[0]);
  return !row[0].empty();
}

// A file with no usable rows gives an empty list, not an error.
template <class Script>
engine::Result<std::shared_ptr<const std::vector<Script>>> Parse(util::CsvReader& reader, std::string_view name,
                                                                  const Tables& tables, const KindText& k) {
  auto list = std::make_shared<std::vector<Script>>();
  while (true) {
    auto record = reader.Read();
    if (!record) {
      // The end of the file arrives as an error of its own kind and is the normal way out. Any
      // other read error is passed on without the script's name.
      if (record.error().Is(engine::ErrorKind::EndOfInput)) break;
      return Fail(record.error());
    }
    Row row = std::move(*record);
    if (!Prepare(row, k.keeps_trailing_columns)) continue;
    auto script = FromRow<Script>(row, tables, k);
    if (!script) {
      // LoadNightMiscCSV passes an empty name, which would otherwise leave a blank in the message.
      if (k.keeps_trailing_columns && name.empty()) return Fail(Wrapf(script.error(), "failed to load misc script"));
      return Fail(Wrapf(script.error(), "failed to load script({} {})", k.kind, name));
    }
    list->push_back(std::move(*script));
  }
  // Handed out as const, so holders can share one list without changing it for each other.
  return std::shared_ptr<const std::vector<Script>>(std::move(list));
}

// Takes the path as a result, so a refused name or language comes back unchanged before anything
// is opened.
template <class Script>
engine::Result<std::shared_ptr<const std::vector<Script>>> LoadFile(engine::Result<ScriptFile> file,
                                                                     std::string_view name, const Tables& tables,
                                                                     const KindText& k) {
  if (!file) return Fail(file.error());
  // The loaders below always set a source, but another loader's Path may return a file without
  // one.
  if (!file->Fs) return Fail(Errorf("no file source for {}", file->Path));
  auto reader = file->Fs->Open(file->Path);
  if (!reader) return Fail(reader.error());
  return Parse<Script>(*reader, name, tables, k);
}

}  // namespace

// ---------------------------------------------------------------- sources

engine::Result<util::CsvReader> EmbeddedFs::Open(std::string_view path) const {
  auto opened = util::OpenCSV(path, false);
  if (!opened) return Fail(opened.error());
  return opened->reader;
}

// The key is built by the same ProdPath the loaders use, so text set for "en" and "day_1.csv" is
// what DayCsvLoader finds for name "1" in "en". A second call for the same file replaces the text.
MemoryFs& MemoryFs::SetScript(std::string_view lang, std::string_view file_name, std::string text) {
  files_[ProdPath(file_name, lang)] = std::move(text);
  return *this;
}

engine::Result<util::CsvReader> MemoryFs::Open(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) {
    // The NotExist kind lets a caller tell a missing script from one that fails to parse.
    return Fail(engine::Error(fmt::format("open {}: file does not exist", path), engine::ErrorKind::NotExist));
  }
  return util::CsvReader(std::string_view(it->second));
}

BasicCsvLoader::BasicCsvLoader(std::shared_ptr<const ScriptFs> fs) : fs_(OrEmbedded(std::move(fs))) {}
DayCsvLoader::DayCsvLoader(std::shared_ptr<const ScriptFs> fs) : fs_(OrEmbedded(std::move(fs))) {}
NightCsvLoader::NightCsvLoader(std::shared_ptr<const ScriptFs> fs) : fs_(OrEmbedded(std::move(fs))) {}

engine::Result<ScriptFile> BasicCsvLoader::Path(std::string_view id, std::string_view lang) const {
  return NamedFile(fs_, "basic/{}.csv", id, lang);
}

engine::Result<ScriptFile> DayCsvLoader::Path(std::string_view name, std::string_view lang) const {
  return NamedFile(fs_, "day_{}.csv", name, lang);
}

engine::Result<ScriptFile> NightCsvLoader::Path(std::string_view name, std::string_view lang) const {
  return NamedFile(fs_, "night_{}.csv", name, lang);
}

// The file name is fixed, so only the language needs checking. Path cannot reach this file, since
// it puts an underscore after "night".
engine::Result<ScriptFile> NightCsvLoader::MiscPath(std::string_view lang) const {
  if (!IsValidScriptName(lang)) return Fail(Errorf("invalid language code \"{}\"", lang));
  return ScriptFile{fs_, ProdPath("nightmisc.csv", lang)};
}

// ---------------------------------------------------------------- per kind

std::optional<BasicScript> BasicScriptFromCmd(std::string_view keyword, const Tables& tables) {
  // Gives a command of the matching type with no row loaded into it, or nothing for an unknown
  // keyword.
  return FromKeyword<BasicScript>(keyword, tables);
}
std::optional<DayScript> DayScriptFromCmd(std::string_view keyword, const Tables& tables) {
  return FromKeyword<DayScript>(keyword, tables);
}
std::optional<NightScript> NightScriptFromCmd(std::string_view keyword, const Tables& tables) {
  return FromKeyword<NightScript>(keyword, tables);
}

// Works on the row as given, without Prepare: blanks around the keyword or empty cells at the end
// are not removed first.
engine::Result<BasicScript> generateBasicScriptFromRow(const Row& row, const Tables& tables) {
  return FromRow<BasicScript>(row, tables, kBasic);
}
engine::Result<DayScript> generateDayScriptFromRow(const Row& row, const Tables& tables) {
  return FromRow<DayScript>(row, tables, kDay);
}
engine::Result<NightScript> generateNightScriptFromRow(const Row& row, const Tables& tables) {
  return FromRow<NightScript>(row, tables, kNight);
}

engine::Result<BasicList> parseBasicCsv(util::CsvReader& reader, std::string_view name, const Tables& tables) {
  return Parse<BasicScript>(reader, name, tables, kBasic);
}
engine::Result<DayList> parseDayCsv(util::CsvReader& reader, std::string_view name, const Tables& tables) {
  return Parse<DayScript>(reader, name, tables, kDay);
}
engine::Result<NightList> parseNightCsv(util::CsvReader& reader, std::string_view name, const Tables& tables) {
  return Parse<NightScript>(reader, name, tables, kNight);
}

engine::Result<BasicList> LoadBasicCSV(const BasicLoader& loader, std::string_view id, std::string_view lang,
                                       const Tables& tables) {
  auto list = LoadFile<BasicScript>(loader.Path(id, lang), id, tables, kBasic);
  if (!list) return list;
  // The story runs commands until one it stays at: without any, its first
  // tick would run off the end of the script.
  const bool stops = std::any_of((*list)->begin(), (*list)->end(), [](const BasicScript& script) {
    // A true kContinuous marks a type the story stays at. It is a constant of the type, so the
    // row's contents play no part. An empty script is refused too, as there is nothing to find.
    return std::visit([](const auto& r) { return std::decay_t<decltype(r)>::kContinuous; }, script);
  });
  if (!stops) return Fail(Errorf("failed to load script(basic {}): no line, wait, intro, finger or squeeze to stop at", id));
  return list;
}

// Unlike a basic script, a day or night script may load as an empty list.
engine::Result<DayList> LoadDayCSV(const DayLoader& loader, std::string_view name, std::string_view lang,
                                   const Tables& tables) {
  return LoadFile<DayScript>(loader.Path(name, lang), name, tables, kDay);
}

engine::Result<NightList> LoadNightCSV(const NightLoader& loader, std::string_view name, std::string_view lang,
                                       const Tables& tables) {
  return LoadFile<NightScript>(loader.Path(name, lang), name, tables, kNight);
}

engine::Result<NightList> LoadNightMiscCSV(const NightLoader& loader, std::string_view lang, const Tables& tables) {
  return LoadFile<NightScript>(loader.MiscPath(lang), "", tables, kNight);
}

}  // namespace game::script
