// Script files: the loaders that name them, and the operations that turn a
// file into a shared list of command records.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "game/script/script.hpp"
#include "game/util/csv.hpp"

namespace game::script {

// A source of script files: the embedded tree, or texts in memory.
class ScriptFs {
 public:
  virtual ~ScriptFs() = default;
  // A reader over the whole file; the data stays valid while the source lives.
  virtual engine::Result<util::CsvReader> Open(std::string_view path) const = 0;
};

struct ScriptFile {
  std::shared_ptr<const ScriptFs> Fs;
  std::string Path;
};

// Loaders only name files. Script names and language codes come from save
// and settings files, so anything but letters, digits, "_" and "-" is refused
// rather than turned into a path.
class BasicLoader {
 public:
  virtual ~BasicLoader() = default;
  virtual engine::Result<ScriptFile> Path(std::string_view id, std::string_view lang) const = 0;
};

class DayLoader {
 public:
  virtual ~DayLoader() = default;
  virtual engine::Result<ScriptFile> Path(std::string_view name, std::string_view lang) const = 0;
};

class NightLoader {
 public:
  virtual ~NightLoader() = default;
  virtual engine::Result<ScriptFile> Path(std::string_view name, std::string_view lang) const = 0;
  virtual engine::Result<ScriptFile> MiscPath(std::string_view lang) const = 0;
};

// The embedded asset tree.
class EmbeddedFs : public ScriptFs {
 public:
  engine::Result<util::CsvReader> Open(std::string_view path) const override;
};

// Texts in memory by path (tests, tools).
class MemoryFs : public ScriptFs {
 public:
  // Stores a script under the path the game's loaders give for file_name
  // ("day_1.csv", "basic/prologue.csv", "nightmisc.csv") in language lang.
  MemoryFs& SetScript(std::string_view lang, std::string_view file_name, std::string text);
  engine::Result<util::CsvReader> Open(std::string_view path) const override;

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

// The game's loaders: files of scripts/prod/<lang>/, by default from the
// embedded tree.
class BasicCsvLoader : public BasicLoader {
 public:
  explicit BasicCsvLoader(std::shared_ptr<const ScriptFs> fs = nullptr);
  engine::Result<ScriptFile> Path(std::string_view id, std::string_view lang) const override;

 private:
  std::shared_ptr<const ScriptFs> fs_;
};

class DayCsvLoader : public DayLoader {
 public:
  explicit DayCsvLoader(std::shared_ptr<const ScriptFs> fs = nullptr);
  engine::Result<ScriptFile> Path(std::string_view name, std::string_view lang) const override;

 private:
  std::shared_ptr<const ScriptFs> fs_;
};

class NightCsvLoader : public NightLoader {
 public:
  explicit NightCsvLoader(std::shared_ptr<const ScriptFs> fs = nullptr);
  engine::Result<ScriptFile> Path(std::string_view name, std::string_view lang) const override;
  engine::Result<ScriptFile> MiscPath(std::string_view lang) const override;

 private:
  std::shared_ptr<const ScriptFs> fs_;
};

// Letters, digits, "_" and "-", at least one.
bool IsValidScriptName(std::string_view name);

// Reads every row of a reader into a list. name is the script's name for the
// messages; an empty night name reads as the misc script.
engine::Result<BasicList> parseBasicCsv(util::CsvReader& reader, std::string_view name, const Tables& tables);
engine::Result<DayList> parseDayCsv(util::CsvReader& reader, std::string_view name, const Tables& tables);
engine::Result<NightList> parseNightCsv(util::CsvReader& reader, std::string_view name, const Tables& tables);

// One record from a prepared row.
engine::Result<BasicScript> generateBasicScriptFromRow(const Row& row, const Tables& tables);
engine::Result<DayScript> generateDayScriptFromRow(const Row& row, const Tables& tables);
engine::Result<NightScript> generateNightScriptFromRow(const Row& row, const Tables& tables);

// An empty record of the type that owns the keyword, none when no type does.
std::optional<BasicScript> BasicScriptFromCmd(std::string_view keyword, const Tables& tables);
std::optional<DayScript> DayScriptFromCmd(std::string_view keyword, const Tables& tables);
std::optional<NightScript> NightScriptFromCmd(std::string_view keyword, const Tables& tables);

engine::Result<BasicList> LoadBasicCSV(const BasicLoader& loader, std::string_view id, std::string_view lang,
                                       const Tables& tables);
engine::Result<DayList> LoadDayCSV(const DayLoader& loader, std::string_view name, std::string_view lang,
                                   const Tables& tables);
engine::Result<NightList> LoadNightCSV(const NightLoader& loader, std::string_view name, std::string_view lang,
                                       const Tables& tables);
engine::Result<NightList> LoadNightMiscCSV(const NightLoader& loader, std::string_view lang, const Tables& tables);

}  // namespace game::script
