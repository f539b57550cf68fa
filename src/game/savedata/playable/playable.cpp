#include "game/savedata/playable/playable.hpp"

#include <set>
#include <string>

#include "game/script/loader.hpp"
#include "game/script/row.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fileio.hpp"
#include "game/util/uitext.hpp"

namespace game::savedata::playable {

namespace {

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
    if (p.SceneName == "day") return ScriptExists(script::DayCsvLoader().Path(name, lang), "day", name);
    return ScriptExists(script::NightCsvLoader().Path(name, lang), "night", name);
  }
  if (p.SceneName == "midnight") return IsStoryDay(p);
  // Screens a scripted change leads to that take nothing of the progress.
  static const std::set<std::string, std::less<>> screens = {"endroll", "preface", "title"};
  if (screens.count(p.SceneName) != 0) return {};
  return engine::Fail(engine::Errorf("it resumes at the scene {}, where no game is saved", Quoted(p.SceneName)));
}

}  // namespace

engine::Result<void> Check(const Data& record) {
  if (auto progress = CheckProgress(record.Progress); !progress) return progress;
  if (!record.Chapter.empty() && util::GetLocalizedText("chapter", record.Chapter).empty()) {
    return engine::Fail(engine::Errorf("its chapter {} is none of the story's", Quoted(record.Chapter)));
  }
  return {};
}

}  // namespace game::savedata::playable
