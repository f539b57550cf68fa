#include "game/savedata/runs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/log.hpp"
#include "engine/os.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"

namespace game::savedata {

namespace {

namespace fs = std::filesystem;

bool begun = false;
bool marked = false;  // tried this run, made or not
std::optional<engine::RunMark> mark;

// The marks of runs that ended unseen in one language's save folder.
void TakeEndedRunsIn(const std::string& folder) {
  bool offered = false;
  auto found = engine::TakeEndedRuns(folder, [&]() -> engine::Result<void> {
    std::error_code ec;
    // Nothing to offer yet (that run ended before its first scene change).
    if (!fs::is_regular_file(fs::path(folder) / (std::string(AutoSlot) + ".json"), ec)) return {};
    offered = true;
    return WriteAbnormalEndIn(folder);
  });
  if (!found) {
    engine::Logf("failed to look for runs that ended unseen: {}", found.error().Message());
  } else if (*found && offered) {
    engine::Logf("a run ended unseen (killed, or the power was cut): the automatic save in {} is offered", folder);
  } else if (*found) {
    engine::Logf("a run ended unseen (killed, or the power was cut), with no automatic save in {} to offer", folder);
  }
}

}  // namespace

void BeginRun() {
  begun = true;
  marked = mark.has_value();
  const fs::path saves = fs::path(settings::UserConfigDir()) / "SavesDir";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(saves, ec)) {
    std::error_code ignored;
    if (e.is_directory(ignored) && !e.is_symlink(ignored)) TakeEndedRunsIn(e.path().string());
  }
}

void MarkRun() {
  // The language menu's pick is not yet known there; no save folder
  // without a language.
  if (!begun || marked || !settings::IsKnownLang(settings::Current().Lang)) return;
  marked = true;
  auto made = engine::RunMark::Make(Dir());
  if (!made) {
    engine::Logf("failed to mark the run in progress: {}", made.error().Message());
    return;
  }
  mark = std::move(*made);
}

void EndRun() {
  begun = false;
  if (!mark) return;
  if (auto r = mark->Remove(); !r) engine::Logf("failed to remove the run's mark: {}", r.error().Message());
  mark.reset();
}

}  // namespace game::savedata
