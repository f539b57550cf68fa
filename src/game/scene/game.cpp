#include "game/scene/game.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "game/savedata/runs.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debug.hpp"
#include "lib/assets.hpp"

namespace game::scene {

inline constexpr int ICON_COUNT = 5;

Game::Game(SceneFactory make) : make(std::move(make)) {}
Game::~Game() = default;

int MonitorWidthOverride = 0;

void applyScreenSettings() {
  auto& s = settings::Current();
  engine::SetWindowSize(settings::Width(s.Resolution), settings::Height(s.Resolution));
  engine::SetFullscreen(s.Fullscreen);
  if (s.Fullscreen) {
    int w = 0, h = 0;
    engine::MonitorSize(&w, &h);
    if (MonitorWidthOverride > 0) w = MonitorWidthOverride;
    if (w == 1280) s.Resolution = "1280x720";
    if (w == 1920) s.Resolution = "1920x1080";
    if (w == 2560) s.Resolution = "2560x1440";
  } else {
    s.Resolution = s.WindowedResolution;
  }
}

engine::Result<void> Game::update() {
  if (!SceneManager) {
    SceneManager = std::make_unique<scene::SceneManager>(make);
    auto start = util::Initial();
    SceneManager->GoTo(start.SceneName, start.ID, start.Variant);
  }
  applyScreenSettings();
  // A fault on the audio thread ends the run like one raised here.
  if (auto fault = engine::TakeAudioFault()) engine::Fault(*fault);
  return SceneManager->Update();
}

engine::Result<void> Game::Update() {
  engine::Result<void> result;
  if (auto report = engine::Trap([&] { result = update(); })) recovery(*report, SceneManager.get());
  return result;
}

void Game::Draw(engine::Image& screen) {
  if (!SceneManager) return;
  if (auto report = engine::Trap([&] { SceneManager->Draw(screen); })) recovery(*report, SceneManager.get());
}

void Game::Layout(int, int, int* screen_width, int* screen_height) {
  const auto& r = settings::Current().Resolution;
  *screen_width = settings::Width(r);
  *screen_height = settings::Height(r);
}

void noteAbnormalEnd(const SceneManager* manager) {
  // A start that ended before the settings named a language has no save
  // folder and no play for the next start to take up: nothing to note.
  if (!settings::IsKnownLang(settings::Current().Lang)) return;
  // Offering again the automatic save this run resumed, unchanged since,
  // would end the next run the same way, and the next.
  if (auto resumed = manager != nullptr ? manager->AutosaveToHoldBack() : std::nullopt) {
    engine::Logf("the automatic save {} was resumed at this start and the run ended before it wrote a new one: it is "
                 "not offered at the next start, and stays as it is",
                 *resumed);
    savedata::EndRun();
    return;
  }
  if (auto r = savedata::WriteAbnormalEnd(); !r) {
    // The run's mark stays: the next start takes it for an end unseen.
    engine::Logf("failed to note error: {}", r.error().Message());
    return;
  }
  savedata::EndRun();
}

std::string panicReport(const engine::FaultReport& report) {
  std::string out = fmt::format("panic: {}\n", report.message);
  for (std::size_t i = 0; i < report.calls.size(); ++i) {
    const auto& c = report.calls[i];
    // A call without a source line (Windows names calls only by function)
    // shows its module and function in the file's place.
    const std::string where = c.line == 0 && !c.function.empty() ? c.file + "!" + c.function : c.file;
    out += fmt::format("======> {}: {}:{}\n", i, where, c.line);
  }
  return out;
}

void recovery(const engine::FaultReport& report, const SceneManager* manager) {
  noteAbnormalEnd(manager);
  const std::string text = panicReport(report);
  // Logged before the box: a player who ends the game at the box still
  // leaves the report behind.
  engine::LogLine(text + "panic and game exited");
  engine::CloseLogFile();
  std::fflush(nullptr);
  engine::ShowErrorBox(TITLE, text);
  // Other threads (audio) may still run: leave without static destructors.
  std::_Exit(1);
}

engine::Result<void> setIcon(std::string_view pattern) {
  std::vector<engine::Pixmap> icons;
  for (int i = 0; i < ICON_COUNT; ++i) {
    auto bytes = lib::ReadFile(lib::FsPath(fmt::format(fmt::runtime(pattern), i)));
    if (!bytes) return engine::Fail(engine::Wrapf(bytes.error(), "failed to load icon {}", i));
    auto icon = engine::DecodePNG(*bytes);
    if (!icon) return engine::Fail(engine::Wrapf(icon.error(), "failed to load icon {}", i));
    icons.push_back(std::move(*icon));
  }
  engine::SetWindowIcon(icons);
  return {};
}

}  // namespace game::scene
