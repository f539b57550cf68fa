// Entry point: the log, the start-up steps in their order, then the engine's
// run loop. Any failure ends the process through one fatal path.
#include <fmt/format.h>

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

engine::Result<void> exec() {
  if (engine::LoadEnvFile(".env", game::util::kEnvSwitches)) engine::LogLine(".env file loaded");
  if (auto r = game::settings::Load(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load settings"));
  if (auto r = game::savedata::global::Load(); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to load global data"));
  }
  engine::Logf("Starting game... ({})", VERSION);
  game::savedata::BeginRun();
  engine::SetCursorHidden(true);
  engine::SetWindowTitle(TITLE);
  engine::SetWindowPosition(20, 20);
  if (auto r = game::scene::setIcon(); !r) engine::Logf("failed to set icon: {}", r.error().Message());
  engine::SetTPS(30);
  if (auto r = game::platform::Init(); !r) engine::Logf("failed to initialize platform: {}", r.error().Message());
  if (auto r = game::util::LoadUIText(game::settings::Current().Lang); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "cannot open localization file"));
  }
  game::scene::Game game;
  return engine::RunGame(game);
}

}  // namespace

int main() {
  engine::ReturnLargeBlocksToSystem();
  if (auto r = engine::OpenLogFile("./main.log"); !r) {
    const std::string text = "cannot open logfile:" + r.error().Message();
    engine::ShowErrorBox(TITLE, text);
    engine::LogLineToStderr(text);
    return 1;
  }
  if (auto r = exec(); !r) {
    game::scene::noteAbnormalEnd();
    engine::LogLine(r.error().Message());
    engine::ShowErrorBox(TITLE, r.error().Message());
    engine::Shutdown();
    return 1;
  }
  engine::Shutdown();
  game::savedata::EndRun();
  engine::CloseLogFile();
  return 0;
}
