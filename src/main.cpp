// Entry point: the log, the start-up steps in their order, then the engine's
// run loop. Any failure ends the process through one fatal path.
#include <fmt/format.h>

#include <memory>
#include <string>

#include "engine/log.hpp"
#include "engine/run.hpp"
#include "game/scene/game.hpp"
#include "engine/dotenv.hpp"
#include "engine/os.hpp"
#include "game/platform/platform.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/runs.hpp"
#include "game/util/debug.hpp"
#include "game/util/uitext.hpp"
#include "game/settings/settings.hpp"

namespace {

using game::scene::TITLE;
using game::scene::VERSION;

// The game is handed out through running so that main still holds it when RunGame fails; it stays
// null if an earlier step fails. Settings have to be loaded before the interface text, whose
// language comes from them.
engine::Result<void> exec(std::unique_ptr<game::scene::Game>& running) {
  // The result only decides whether a line is logged; start-up goes on either way.
  if (engine::LoadEnvFile(".env", game::util::kEnvSwitches)) engine::LogLine(".env file loaded");
  if (auto r = game::settings::Load(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load settings"));
  if (auto r = game::savedata::global::Load(); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to load global data"));
  }
  engine::Logf("Starting game... ({})", VERSION);
  // Paired with EndRun in main, which is reached only after a run without error.
  game::savedata::BeginRun();
  engine::SetCursorHidden(true);
  engine::SetWindowTitle(TITLE);
  engine::SetWindowPosition(20, 20);
  // A missing icon or a failed platform start is logged and the game still runs, unlike the steps
  // that return Fail.
  if (auto r = game::scene::setIcon(); !r) engine::Logf("failed to set icon: {}", r.error().Message());
  engine::SetTPS(30);
  if (auto r = game::platform::Init(); !r) engine::Logf("failed to initialize platform: {}", r.error().Message());
  if (auto r = game::util::LoadUIText(game::settings::Current().Lang); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "cannot open localization file"));
  }
  running = std::make_unique<game::scene::Game>();
  return engine::RunGame(*running);
}

}  // namespace

int main() {
  engine::ReturnLargeBlocksToSystem();
  // Without a log file the message can only go to the error box and to stderr.
  if (auto r = engine::OpenLogFile("./main.log"); !r) {
    const std::string text = "cannot open logfile:" + r.error().Message();
    engine::ShowErrorBox(TITLE, text);
    engine::LogLineToStderr(text);
    return 1;
  }
  // Outlives the run: a failed end asks its scene manager what to note.
  std::unique_ptr<game::scene::Game> running;
  if (auto r = exec(running); !r) {
    // Has to come before running.reset(), as it is given the game's scene manager, or null when
    // start-up failed before the game was made.
    game::scene::noteAbnormalEnd(running ? running->SceneManager.get() : nullptr);
    engine::LogLine(r.error().Message());
    engine::ShowErrorBox(TITLE, r.error().Message());
    running.reset();  // its pictures go before the engine does
    engine::Shutdown();
    return 1;
  }
  // The same order as after a failure: the game is destroyed while the engine is still up.
  running.reset();
  engine::Shutdown();
  game::savedata::EndRun();
  engine::CloseLogFile();
  return 0;
}
