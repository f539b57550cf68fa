// The game as the executable starts it, run by the engine's own loop, with
// scripted input standing in for a player (the offscreen video driver takes
// none from outside): it picks English on the language menu, steps through
// the preface, waits out the narration and then leaves the title alone.
// Once a file named "go" appears in the working folder it starts a new game
// and plays on: the prologue clicked every 150 ms, day 1 by clicking
// through, talking and giving the best food, night 1 answering with the
// first allowed word, the phone's "next"; the run ends when day 2 begins.
// At every scene change it logs "driver peak: N MB" (the process's VmHWM
// so far, and what textures held) after the game's own "scene changed" line. The standing-screen
// benchmark measures this process from outside and reads those lines.
// ORIHA_DRIVER_STAND=1 plays nothing but a night's "click to start" (for a
// start point given by INITIAL): it logs "driver: standing" once the night's
// conversation runs and leaves it alone.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/os.hpp"
#include "engine/run.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/layout/day/day.hpp"
#include "game/layout/title/title.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/day.hpp"
#include "game/scene/game.hpp"
#include "game/scene/intro.hpp"
#include "game/scene/launch.hpp"
#include "game/scene/midnight.hpp"
#include "game/scene/night.hpp"
#include "game/scene/play_points.hpp"
#include "game/scene/preface.hpp"
#include "game/scene/title.hpp"
#include "game/settings/settings.hpp"
#include "game/util/uitext.hpp"

namespace {

namespace sn = game::state::night;
using playpoints::Centre;
using playpoints::FaceCentre;
using playpoints::ItemCentre;
using playpoints::Point;

double PeakMB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1;
}



class Driver : public engine::Game {
 public:
  engine::Result<void> Update() override {
    mostTextureBytes_ = std::max(mostTextureBytes_, engine::LiveTextures().bytes);
    auto r = game_.Update();
    if (!r) return r;
    auto* now = game_.SceneManager ? game_.SceneManager->Current() : nullptr;
    if (now != scene_) {
      scene_ = now;
      plan_.clear();
      const auto live = engine::LiveTextures();
      engine::Logf("driver peak: {:.1f} MB (textures: at most {:.1f} MB in the scene before, {} left with {:.1f} MB)",
                   PeakMB(), double(mostTextureBytes_) / (1 << 20), live.count, double(live.bytes) / (1 << 20));
      mostTextureBytes_ = 0;
      // ORIHA_DRIVER_STOP=day or =night ends the run as day 1 or its night
      // begins (for a profile of what the scenes before held at their peak).
      const char* stop = std::getenv("ORIHA_DRIVER_STOP");
      const std::string until = stop != nullptr ? stop : "";
      if ((until == "night" && dynamic_cast<game::scene::Night*>(now) != nullptr) ||
          (until == "day" && dynamic_cast<game::scene::Day*>(now) != nullptr)) {
        return engine::Fail(engine::Termination());
      }
      if (auto* day = dynamic_cast<game::scene::Day*>(now); day != nullptr && day->ID != "1") {
        engine::LogLine("driver: the day is over");
        return engine::Fail(engine::Termination());
      }
    }
    ++tick_;
    if (plan_.empty()) Plan();
    engine::RawInput raw = plan_.front();
    plan_.pop_front();
    engine::SetScriptedInput(raw);
    return {};
  }
  void Draw(engine::Image& screen) override { game_.Draw(screen); }
  void Layout(int ow, int oh, int* sw, int* sh) override { game_.Layout(ow, oh, sw, sh); }

 private:
  template <class T>
  T* At() const {
    return game_.SceneManager ? dynamic_cast<T*>(game_.SceneManager->Current()) : nullptr;
  }

  // n ticks with the pointer at p, the left button held or not.
  void Hold(int n, Point p, bool press = false) {
    engine::RawInput raw;
    raw.cursor_x = p.first;
    raw.cursor_y = p.second;
    raw.mouse[int(engine::MouseButton::Left)] = press;
    for (int i = 0; i < n; ++i) plan_.push_back(raw);
  }
  void Press(Point p) {
    Hold(1, p, true);
    Hold(1, p);
  }
  void Key(engine::Key k) {
    engine::RawInput raw;
    raw.cursor_x = raw.cursor_y = 5;
    raw.keys[int(k)] = true;
    plan_.push_back(raw);
    raw.keys[int(k)] = false;
    plan_.push_back(raw);
  }

  // The input for the next ticks, from what the scene shows now.
  void Plan() {
    const Point corner{5, 5};
    if (At<game::scene::Launch>()) {
      Hold(1, {960, (205 + 80 * 1) * 2.0});  // English
      Press({960, (205 + 80 * 1) * 2.0});
      Hold(8, corner);
    } else if (At<game::scene::Preface>() || At<game::scene::Intro>()) {
      Key(engine::Key::Enter);
      Hold(8, corner);
    } else if (auto* title = At<game::scene::Title>()) {
      if (!go_ && tick_ % 30 == 0) go_ = std::filesystem::exists("go");
      if (!go_) {
        Hold(1, corner);
      } else if (title->State().Confirm) {
        const Point yes = Centre(game::layout::day::ConfirmOptions().at("yes"));
        Hold(1, yes);
        Press(yes);
        Hold(8, yes);
      } else {
        const Point start = Centre(game::layout::title::LaunchMenu().at("start"));
        Hold(1, start);
        Press(start);
        Hold(8, start);
      }
    } else if (Standing() && !At<game::scene::Night>()) {
      Hold(1, corner);
    } else if (auto* basic = At<game::scene::Basic>()) {
      PlanBasic(*basic);
    } else if (auto* day = At<game::scene::Day>()) {
      PlanDay(*day);
    } else if (auto* night = At<game::scene::Night>()) {
      if (Standing()) {
        StandInNight(*night);
      } else {
        PlanNight(*night);
      }
    } else if (At<game::scene::Midnight>()) {
      // The phone's home screen: down twice, right twice to "next", Z.
      Hold(40, corner);
      for (auto k : {engine::Key::ArrowDown, engine::Key::ArrowDown, engine::Key::ArrowRight,
                     engine::Key::ArrowRight, engine::Key::Z}) {
        Key(k);
      }
      Hold(400, corner);
    } else {
      Hold(1, corner);
    }
  }

  // Clicks through the lines every 150 ms; touches the glass where asked
  // and holds the hand through a squeeze.
  void PlanBasic(const game::scene::Basic& basic) {
    using game::constant::pixel::NightPixel;
    const Point p{double(NightPixel(152).ToInt()), double(NightPixel(78).ToInt())};
    const auto& st = basic.State();
    if (!st.IsInitialExecuted) {
      Hold(1, p);
    } else if (!st.SqueezeStep.empty() || std::holds_alternative<game::script::Squeeze>(st.Scripter.Current())) {
      Hold(1, p, true);
    } else if (std::holds_alternative<game::script::Finger>(st.Scripter.Current())) {
      Hold(40, p);
      Press(p);
    } else {
      Press(p);
      Hold(3, p);
    }
  }

  // Clicks through lines, talks to whoever can be talked to, gives the best
  // food to the present survivor with the most Appeal and says yes.
  void PlanDay(const game::scene::Day& day) {
    const auto& st = day.State();
    const Point corner{1, 1};
    if (st.PickStatus() == 3) {
      Press(Centre(game::layout::day::ConfirmOptions().at("yes")));
      Hold(60, corner);
      return;
    }
    const auto branch = st.Scripter.BranchState;
    if (branch == 1 && st.ShouldMessageFullyShown) {
      for (const auto& s : st.Survivors) {
        if (s.IsPresent && st.Scripter.IsTalkable(s.ID)) {
          Press(FaceCentre(s.ID));
          Hold(100, corner);
          return;
        }
      }
    } else if (branch == 2 && st.ShouldMessageFullyShown) {
      std::string face, item;
      int best = -1, appeal = -1;
      for (const auto& s : st.Survivors) {
        if (s.IsPresent && s.ID != st.PlayerCharacter && s.Appeal > best) best = s.Appeal, face = s.ID;
      }
      for (const auto& it : st.Inventory) {
        const int a = game::resource::GetItem(it.ID).Effect.Appeal;
        if (it.IsPresent && a > appeal) appeal = a, item = it.ID;
      }
      if (!face.empty() && !item.empty()) {
        const bool faceFirst = st.Scripter.PickOption == "face-first";
        const Point from = faceFirst ? FaceCentre(face) : ItemCentre(item);
        const Point to = faceFirst ? ItemCentre(item) : FaceCentre(face);
        Hold(1, from);
        Hold(1, from, true);
        Hold(1, {(from.first + to.first) / 2, (from.second + to.second) / 2}, true);
        Hold(1, to, true);
        Hold(1, to);
        return;
      }
    }
    Press(corner);
    Hold(100, corner);
  }

  static bool Standing() {
    const char* v = std::getenv("ORIHA_DRIVER_STAND");
    return v != nullptr && std::string(v) == "1";
  }

  // Clicks the night's intro away once, then leaves the conversation alone.
  void StandInNight(const game::scene::Night& night) {
    const auto& s = night.State();
    const Point middle{960, 540};
    if (s.IsIntro) {
      const bool press = s.IntroTick.GetState().empty() && s.IntroTick.Elapsed() >= 2 && !nightPressed_;
      Hold(1, middle, press);
      nightPressed_ = press;
      return;
    }
    if (!standingLogged_) engine::LogLine("driver: standing");
    standingLogged_ = true;
    Hold(1, middle);
  }

  // Answers every question with the first allowed word once it is shown.
  void PlanNight(const game::scene::Night& night) {
    const auto& s = night.State();
    bool want = false;
    if (s.IsIntro) {
      nightAt_ = {960, 540};
      want = s.IntroTick.GetState().empty() && s.IntroTick.Elapsed() >= 2;
    } else if (s.Answer.ID.empty() && s.Whisper.Status == sn::FullyVisible && s.Scripter.IsQuestion) {
      for (const auto& c : s.Scripter.Candidates) {
        if (!c.IsAllowed || c.ID == "nop") continue;
        if (auto t = playpoints::AnswerPoint(s, c.ID)) nightAt_ = *t, want = true;
        break;
      }
    }
    const bool press = want && !nightPressed_;
    Hold(1, nightAt_, press);
    nightPressed_ = press;
  }

  game::scene::Game game_;
  game::scene::Scene* scene_ = nullptr;
  std::deque<engine::RawInput> plan_;
  long tick_ = 0;
  long long mostTextureBytes_ = 0;
  bool go_ = false;
  Point nightAt_{960, 540};
  bool nightPressed_ = false;
  bool standingLogged_ = false;
};

engine::Result<void> Exec() {
  if (auto r = game::settings::Load(); !r) return r;
  if (auto r = game::savedata::global::Load(); !r) return r;
  engine::SetCursorHidden(true);
  engine::SetWindowTitle(game::scene::TITLE);
  engine::SetWindowPosition(20, 20);
  if (auto r = game::scene::setIcon(); !r) engine::Logf("failed to set icon: {}", r.error().Message());
  engine::SetTPS(30);
  if (auto r = game::platform::Init(); !r) engine::Logf("failed to initialize platform: {}", r.error().Message());
  if (auto r = game::util::LoadUIText(game::settings::Current().Lang); !r) return r;
  Driver d;
  return engine::RunGame(d);
}

}  // namespace

int main() {
  engine::ReturnLargeBlocksToSystem();
  if (!engine::OpenLogFile("./main.log")) return 1;
  auto r = Exec();
  if (!r) engine::LogLine("run ended: " + r.error().Message());
  engine::CloseLogFile();
  return r ? 0 : 1;
}
