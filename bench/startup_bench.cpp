// Start-up cost: the executable from its launch to its first tick, the start-up steps plus the first tick and frame in process, and one
// steady tick and frame of an empty scene.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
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

// The executable in an empty folder, from its launch until its first tick
// has entered the start scene ("scene changed: launch" in main.log): settings
// and global progress made, window opened, texts and tables read. The first
// frame is drawn right after that tick. The process is then killed.
bool LogHas(const fs::path& log, const std::string& needle) {
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find(needle) != std::string::npos;
}

void BM_ExecutableColdStart(benchmark::State& state) {
  const fs::path dir = FreshFolder();
  const std::string exe = ORIHA_BINARY_DIR "/oriha";
  for (auto _ : state) {
    fs::remove_all(dir / "cfg");
    fs::remove(dir / "main.log");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool started = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (LogHas(dir / "main.log", "scene changed: launch")) {
        started = true;
        break;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended early
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!started) state.SkipWithError("the game did not reach its start scene");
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
