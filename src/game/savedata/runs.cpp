#include "game/savedata/runs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "engine/log.hpp"
#include "engine/os.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"

namespace game::savedata {

namespace {

namespace fs = std::filesystem;

bool begun = false;
std::optional<engine::RunMark> mark;
bool mark_failed = false;  // logged once a run; the mark is tried again

// The marks of runs that ended unseen in one language's save folder. Where
// there is an automatic save to offer, the marker offers it at the next
// preface there; a marker that cannot be written keeps one of the marks in
// its place, for that preface to find.
void TakeEndedRunsIn(const fs::path& folder) {
  bool offered = false;
  auto found = engine::TakeEndedRuns(folder.string(), [&]() -> engine::Result<void> {
    std::error_code ec;
    // Nothing to offer yet (that run ended before its first scene change).
    if (!fs::is_regular_file(folder / (std::string(AutoSlot) + ".json"), ec)) return {};
    if (auto r = WriteAbnormalEndIn(folder.string()); !r) return r;
    offered = true;
    return {};
  });
  if (!found) {
    engine::Logf("a run ended unseen (killed, or the power was cut): the automatic save in {} is offered by its run's "
                 "mark, kept there until a preface in that language asks ({})",
                 folder.string(), found.error().Message());
  } else if (*found && offered) {
    engine::Logf("a run ended unseen (killed, or the power was cut): the automatic save in {} is offered",
                 folder.string());
  } else if (*found) {
    engine::Logf("a run ended unseen (killed, or the power was cut), with no automatic save in {} to offer",
                 folder.string());
  }
}

}  // namespace

void BeginRun() {
  begun = true;
  const fs::path saves = fs::path(settings::UserConfigDir()) / "SavesDir";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(saves, ec)) {
    std::error_code ignored;
    if (e.is_directory(ignored) && !e.is_symlink(ignored)) TakeEndedRunsIn(e.path());
  }
}

void MarkRun() {
  // The language menu's pick is not yet known there; no save folder
  // without a language.
  if (!begun || mark || !settings::IsKnownLang(settings::Current().Lang)) return;
  auto made = engine::RunMark::Make(Dir());
  if (!made) {
    // Tried again at the next scene change.
    if (!std::exchange(mark_failed, true)) {
      engine::Logf("failed to mark the run in progress: {}", made.error().Message());
    }
    return;
  }
  mark = std::move(*made);
}

void EndRun() {
  begun = false;
  mark_failed = false;
  // What its preface asked about unanswered stays for the next start.
  LetAbnormalEndGo();
  if (!mark) return;
  if (auto r = mark->Remove(); !r) engine::Logf("failed to remove the run's mark: {}", r.error().Message());
  mark.reset();
}

}  // namespace game::savedata
