// The game as the executable starts it, run by the engine's own loop, with
// scripted input standing in for a player (the offscreen video driver takes
// none from outside): it picks English on the language menu, steps through
// the preface, waits out the narration and then leaves the title alone.
// Once a file named "go" appears in the working folder it starts a new game
// and clicks through the prologue every 150 ms until the run ends. The
// standing-screen benchmark measures this process from outside.
#include <filesystem>

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/run.hpp"
#include "game/layout/title/title.hpp"
#include "game/platform/platform.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/game.hpp"
#include "game/scene/intro.hpp"
#include "game/scene/launch.hpp"
#include "game/scene/preface.hpp"
#include "game/scene/title.hpp"
#include "game/settings/settings.hpp"
#include "game/util/uitext.hpp"

namespace {

class Driver : public engine::Game {
 public:
  engine::Result<void> Update() override {
    ++tick_;
    Plan();
    return game_.Update();
  }
  void Draw(engine::Image& screen) override { game_.Draw(screen); }
  void Layout(int ow, int oh, int* sw, int* sh) override { game_.Layout(ow, oh, sw, sh); }

 private:
  template <class T>
  bool At() const {
    return game_.SceneManager && dynamic_cast<T*>(game_.SceneManager->Current()) != nullptr;
  }

  // Input for the next tick (the loop reads it before the next update).
  void Plan() {
    engine::RawInput raw;
    raw.cursor_x = 5;
    raw.cursor_y = 5;
    const bool beat = tick_ % 10 == 0;
    if (At<game::scene::Launch>()) {
      raw.cursor_x = 960;
      raw.cursor_y = (205 + 80 * 1) * 2.0;  // English
      raw.mouse[int(engine::MouseButton::Left)] = beat;
    } else if (At<game::scene::Preface>() || At<game::scene::Intro>()) {
      raw.keys[int(engine::Key::Enter)] = beat;
    } else if (At<game::scene::Title>()) {
      if (tick_ % 30 == 0 && !go_) go_ = std::filesystem::exists("go");
      if (go_) {
        const auto b = game::layout::title::LaunchMenu().at("start");
        raw.cursor_x = double(b.Left + b.Right) / 2;
        raw.cursor_y = double(b.Top + b.Bottom) / 2;
        raw.mouse[int(engine::MouseButton::Left)] = beat;
      }
    } else if (At<game::scene::Basic>()) {
      raw.cursor_x = 960;
      raw.cursor_y = 540;
      raw.mouse[int(engine::MouseButton::Left)] = tick_ % 5 == 0;  // every 150 ms
    }
    engine::SetScriptedInput(raw);
  }

  game::scene::Game game_;
  long tick_ = 0;
  bool go_ = false;
};

engine::Result<void> Exec() {
  if (auto r = game::settings::Load(); !r) return r;
  if (auto r = game::savedata::global::Load(); !r) return r;
  engine::SetCursorHidden(true);
  engine::SetWindowTitle(game::scene::TITLE);
  engine::SetTPS(30);
  if (auto r = game::platform::Init(); !r) engine::Logf("failed to initialize platform: {}", r.error().Message());
  if (auto r = game::util::LoadUIText(game::settings::Current().Lang); !r) return r;
  Driver d;
  return engine::RunGame(d);
}

}  // namespace

int main() {
  if (!engine::OpenLogFile("./main.log")) return 1;
  auto r = Exec();
  if (!r) engine::LogLine("run ended: " + r.error().Message());
  engine::CloseLogFile();
  return r ? 0 : 1;
}
