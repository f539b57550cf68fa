#include "game/savedata/playable/playable.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "game/resource/resource.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"
#include "game/script/row.hpp"
#include "game/scripter/day/day.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fileio.hpp"
#include "game/util/uitext.hpp"
#include "lib/assets.hpp"

namespace game::savedata::playable {

namespace {

std::shared_ptr<const script::DayLoader>& DayLoaderForTest() {
  static std::shared_ptr<const script::DayLoader> loader;
  return loader;
}

std::shared_ptr<const script::DayLoader> DayLoader() {
  if (DayLoaderForTest()) return DayLoaderForTest();
  return std::make_shared<script::DayCsvLoader>();
}

// Record values as the messages quote them.
std::string Quoted(std::string_view text) { return "\"" + util::Excerpt(text, 40) + "\""; }

engine::Result<void> ScriptExists(const engine::Result<script::ScriptFile>& file, std::string_view kind, std::string_view name) {
  const bool opens = file && file->Fs && file->Fs->Open(file->Path).has_value();
  if (opens) return {};
  return engine::Fail(engine::Errorf("it resumes at the {} script {}, of which language {} has no file", kind, Quoted(name),
                                     Quoted(settings::Current().Lang)));
}

// The day number as the game writes it: 1 to STORY_DAYS, no sign, no zeros before.
engine::Result<void> IsStoryDay(const Progress& p) {
  auto day = script::ParseDecimal(p.SceneID);
  if (day && *day >= 1 && *day <= STORY_DAYS && std::to_string(*day) == p.SceneID) return {};
  return engine::Fail(
      engine::Errorf("it resumes at {} {}, and the story's days are 1 to {}", p.SceneName, Quoted(p.SceneID), STORY_DAYS));
}

// The script a day or night runs: its variant, else its day number.
std::string ScriptName(const Progress& p) { return p.Variant.empty() ? p.SceneID : p.Variant; }

engine::Result<void> CheckProgress(const Progress& p) {
  const std::string& lang = settings::Current().Lang;
  if (p.SceneName == "basic") return ScriptExists(script::BasicCsvLoader().Path(p.SceneID, lang), "story", p.SceneID);
  if (p.SceneName == "day" || p.SceneName == "night") {
    if (auto day = IsStoryDay(p); !day) return day;
    const std::string name = ScriptName(p);
    if (p.SceneName == "day") return ScriptExists(DayLoader()->Path(name, lang), "day", name);
    return ScriptExists(script::NightCsvLoader().Path(name, lang), "night", name);
  }
  if (p.SceneName == "midnight") return IsStoryDay(p);
  // Screens a scripted change leads to that take nothing of the progress.
  static const std::set<std::string, std::less<>> screens = {"endroll", "preface", "title"};
  if (screens.count(p.SceneName) != 0) return {};
  return engine::Fail(engine::Errorf("it resumes at the scene {}, where no game is saved", Quoted(p.SceneName)));
}

// The day scene replays each backlog key as a command of its script (as the
// day interpreter writes them: "main-" and the command's 0-based index); a
// key outside it ends the run. The keys are the path of the day's runs so
// far, from its first command: a key that no run could have appended after
// the one before it leaves the day where its script cannot be, with a
// choice that has no label or a death with no cue behind it. Other scenes
// keep their keys unread.
engine::Result<void> CheckBacklog(const Data& record) {
  const Progress& p = record.Progress;
  if (p.SceneName != "day" || record.Backlog.empty()) return {};
  const std::string name = ScriptName(p);
  scripter::day::Day day;
  day.Loader = DayLoader();
  day.Name = name;
  day.Lang = settings::Current().Lang;
  day.Tables = script::GameTables();
  if (auto loaded = day.Load(); !loaded) {
    return engine::Fail(engine::Wrapf(loaded.error(), "its day script {} does not load", Quoted(name)));
  }
  const auto size = static_cast<std::int64_t>(day.Scripts().size());
  for (const auto& key : record.Backlog) {
    const std::string_view k = key;
    const bool main = k.starts_with("main-");
    auto index = main ? script::ParseDecimal(k.substr(5)) : engine::Result<std::int64_t>(-1);
    if (main && index && *index >= 0 && *index < size) continue;
    return engine::Fail(engine::Errorf("its backlog key {} is none of day script {}, whose keys are \"main-0\" to \"main-{}\"",
                                       Quoted(key), Quoted(name), size - 1));
  }
  const auto path = day.Follows(record.Backlog);
  const std::size_t follows = path.keys;
  if (follows == record.Backlog.size()) {
    if (path.rests) return {};
    // Saved in the middle of a run, which no save of the game is: resumed,
    // the day would run that part again and write a path of its own.
    return engine::Fail(engine::Errorf("its backlog ends at key {}, in the middle of a run of day script {}",
                                       Quoted(record.Backlog.back()), Quoted(name)));
  }
  const std::string& key = record.Backlog[follows];
  if (follows == 0) {
    return engine::Fail(engine::Errorf("its backlog key {} cannot follow the start of day script {}", Quoted(key), Quoted(name)));
  }
  return engine::Fail(engine::Errorf("its backlog key {} (key {} of {}) cannot follow {} in day script {}", Quoted(key),
                                     follows + 1, record.Backlog.size(), Quoted(record.Backlog[follows - 1]), Quoted(name)));
}

// The room draws each present item and each present survivor but the
// player by their pictures (drawer/day), the header their faces; a record
// naming one the tree lacks ends the run there. An item not held is never
// drawn, and no script brings back a name the game does not have.
engine::Result<void> CheckPictures(const Data& record) {
  // Every game holds its items, held or not; the scene manager takes a
  // record without them for no game yet.
  if (record.Inventory.empty()) return engine::Fail(engine::Errorf("its inventory is empty, and every game has its items"));
  for (const auto& item : record.Inventory) {
    if (!item.IsPresent || resource::AllItems().count(item.ID) != 0) continue;
    return engine::Fail(engine::Errorf("its inventory item {} is none of the game's", Quoted(item.ID)));
  }
  for (const auto& s : record.Survivors) {
    const bool known = resource::AllFaces().count(s.ID) != 0;
    if (s.IsPresent && !known) {
      return engine::Fail(engine::Errorf("its survivor {} is none of the game's faces", Quoted(s.ID)));
    }
    // One gone with a name the game has can come back (a day's "survivor,
    // add"), and is drawn then by the variant the record gives her.
    if (!known || s.ID == record.PlayerCharacter) continue;
    // The tree takes no path part that leaves its folder (a "../").
    const std::string sprite = s.Variant.empty() ? s.ID : s.ID + "-" + s.Variant;
    if (!lib::Exists(lib::FsPath("images/room/sd/" + sprite + "_normal.png"))) {
      return engine::Fail(engine::Errorf("its survivor {} has no sprite {} in the game", Quoted(s.ID), Quoted(sprite)));
    }
  }
  return {};
}

// The phone shows each owned object by its pictures (drawer/midnight); the
// objects table names those the tree has. One not owned is never shown.
engine::Result<void> CheckObjects(const ObjectMap& objects) {
  for (const auto& [key, count] : objects) {
    if (count <= 0) continue;
    const auto object = resource::GetObject(key.ID);
    const std::string& variant = key.Variant;  // a lambda takes no structured binding (clang)
    const bool known = std::any_of(object.Variants.begin(), object.Variants.end(),
                                   [&](const resource::ObjectVariant& v) { return v.ID == variant; });
    if (!known) return engine::Fail(engine::Errorf("its object {} is none of the game's", Quoted(key.String())));
  }
  return {};
}

// The minigame counts at most three lives a day and shows the high score
// as a length; the game writes no other values.
engine::Result<void> CheckRovezo(const Rovezo& r) {
  if (r.Life < 0 || r.Life > 3) {
    return engine::Fail(engine::Errorf("its minigame lives are {}, and a day has 0 to 3", r.Life));
  }
  if (r.HighScore < 0) return engine::Fail(engine::Errorf("its minigame high score is {}, below 0", r.HighScore));
  return {};
}

}  // namespace

void SetDayLoaderForTest(std::shared_ptr<const script::DayLoader> loader) { DayLoaderForTest() = std::move(loader); }

engine::Result<void> Check(const Data& record) {
  if (auto progress = CheckProgress(record.Progress); !progress) return progress;
  if (!record.Chapter.empty() && util::GetLocalizedText("chapter", record.Chapter).empty()) {
    return engine::Fail(engine::Errorf("its chapter {} is none of the story's", Quoted(record.Chapter)));
  }
  // The tables of the language name the items and faces; the game loads
  // them before its first scene, a check run before that loads them too.
  if (!resource::IsLoaded()) {
    if (auto r = resource::Load(settings::Current().Lang); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load resources"));
  }
  if (auto pictures = CheckPictures(record); !pictures) return pictures;
  if (auto objects = CheckObjects(record.ObjectMap); !objects) return objects;
  if (auto backlog = CheckBacklog(record); !backlog) return backlog;
  return CheckRovezo(record.Rovezo);
}

}  // namespace game::savedata::playable
