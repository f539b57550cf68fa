// Start-up cost: the executable from its launch to the end of its first
// tick, the start-up steps plus the first tick and frame in process, and one
// steady tick and frame of an empty scene.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/run.hpp"
#include "game/fx/fx.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/game.hpp"
#include "game/settings/settings.hpp"
#include "game/util/uitext.hpp"

namespace {

namespace fs = std::filesystem;

class EmptyScene : public game::scene::Scene {
 public:
  void Draw(engine::Image&) override {}
  engine::Result<void> Update(game::scene::SceneManager&) override { return {}; }
};

std::unique_ptr<game::scene::Scene> MakeEmpty(const std::string&, const std::string&, const std::string&) {
  return std::make_unique<EmptyScene>();
}

fs::path FreshFolder() {
  char tmpl[] = "/tmp/oriha-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::abort();
  return tmpl;
}

// The executable in an empty folder: settings and global progress made,
// window opened, first tick. It ends there while no start scene is
// registered; once one is, the run is cut by the timeout and reported.
void BM_ExecutableColdStart(benchmark::State& state) {
  const fs::path dir = FreshFolder();
  const std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                          "XDG_CONFIG_HOME=\"$PWD/cfg\" timeout 5 '" ORIHA_BINARY_DIR "/oriha' >/dev/null 2>&1; " +
                          "rm -rf cfg main.log";
  for (auto _ : state) {
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status)) state.SkipWithError("could not run the game");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ExecutableColdStart)->Unit(benchmark::kMillisecond)->Iterations(10);

// In process, as on a first start: files created, texts, icons and tables
// read, then the first tick (record, sounds, cursor) and frame.
void BM_StartupStepsAndFirstFrame(benchmark::State& state) {
  if (!engine::InitHeadless()) state.SkipWithError("no video");
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshFolder();
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    game::fx::IsLoaded = false;
    state.ResumeTiming();

    if (!game::settings::Load() || !game::savedata::global::Load()) state.SkipWithError("load");
    (void)game::scene::setIcon();
    if (!game::util::LoadUIText(game::settings::Current().Lang)) state.SkipWithError("texts");
    if (!game::resource::Load(game::settings::Current().Lang)) state.SkipWithError("tables");
    game::scene::Game g(MakeEmpty);
    if (!engine::StepGame(g, true)) state.SkipWithError("first tick");

    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupStepsAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_EmptySceneTickAndFrame(benchmark::State& state) {
  if (!engine::InitHeadless()) state.SkipWithError("no video");
  const fs::path dir = FreshFolder();
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  if (!game::settings::Load()) state.SkipWithError("settings");
  game::settings::Current().Fullscreen = false;
  game::scene::Game g(MakeEmpty);
  if (!engine::StepGame(g, true)) state.SkipWithError("first tick");
  for (auto _ : state) {
    if (!engine::StepGame(g, true)) state.SkipWithError("tick");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_EmptySceneTickAndFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
