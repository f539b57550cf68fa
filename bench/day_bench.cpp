// One day tick plus its frame at 1920x1080 with the room full: every
// survivor present and known, every item in the room, two standing
// characters and a cut-in; once with the backlog open over it, once in a
// talk choice with every survivor's room picture shown.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/drawer/day/day.hpp"
#include "game/resource/resource.hpp"
#include "game/script/loader.hpp"
#include "game/settings/settings.hpp"
#include "game/state/day/day.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace {

namespace dd = game::drawer::day;

const char* kFaces[] = {"moko", "zizo", "taki", "dovu", "vuze", "yui", "shimon", "akari", "dorud", "kazu"};

std::string Script() {
  std::string s = "skit,1\nshow,moko,normal,vuze,smile\ncutin,moko_door\n";
  for (int i = 0; i < 12; ++i) s += "moko,\"A line of the day, number " + std::to_string(i) + ", long enough to wrap once in the footer of the room.\"\n";
  s += "cutin\nselect\nzad,Whom?\n";
  for (const char* f : kFaces) s += std::string("label,1,") + f + "\nm,Hello.\njump,back\n";
  return s;
}

// The state and drawer stepped as the scene steps them.
class DayRun : public engine::Game {
 public:
  std::unique_ptr<game::state::day::Day> st;
  std::optional<dd::Day> dr;
  engine::Result<void> Update() override {
    game::util::input::Update();
    const dd::Input hovered{st->GetHoveredSD(), st->GetHoveredItem()};
    if (auto r = st->Update(); !r) return r;
    return dr->Update(*st, hovered);
  }
  void Draw(engine::Image& screen) override { dr->Draw(screen); }
  void Layout(int, int, int* w, int* h) override {
    *w = 1920;
    *h = 1080;
  }
};

engine::RawInput Mouse(double x, double y, bool left = false) {
  engine::RawInput r;
  r.cursor_x = x;
  r.cursor_y = y;
  r.mouse[static_cast<int>(engine::MouseButton::Left)] = left;
  return r;
}

// Loads the day and plays it to the chosen view; false on any failure.
bool Prepare(DayRun& run, bool backlog) {
  auto& settings = game::settings::Current();
  settings = game::settings::Defaults();
  settings.Lang = "en";
  settings.Resolution = "1920x1080";
  if (!game::resource::Load("en") || !game::util::LoadUIText("en")) return false;
  game::savedata::Data record;
  record.Progress = {"day", "1", ""};
  record.PlayerCharacter = "zad";
  record.Chapter = "1";
  std::vector<std::string> known = {"zad"};
  std::vector<game::savedata::Survivor> survivors;
  for (const char* f : kFaces) {
    game::savedata::Survivor s;
    s.ID = f;
    s.IsPresent = true;
    s.Appeal = 30;
    s.Health = 20;
    survivors.push_back(s);
    known.push_back(f);
  }
  record.Survivors = survivors;
  record.KnownCharacters = known;
  std::vector<game::savedata::Item> items;
  for (const auto& [id, item] : game::resource::AllItems()) items.push_back({id, true});
  record.Inventory = items;

  auto fs = std::make_shared<game::script::MemoryFs>();
  fs->SetScript("en", "day_1.csv", Script());
  run.st = std::make_unique<game::state::day::Day>();
  run.st->Loader = std::make_shared<game::script::DayCsvLoader>(fs);
  if (!run.st->Load(record, false)) return false;
  auto d = dd::NewDay(*run.st);
  if (!d) return false;
  run.dr.emplace(std::move(*d));

  auto step = [&](const engine::RawInput& in, int n) {
    for (int i = 0; i < n; ++i) {
      engine::SetScriptedInput(in);
      if (!engine::StepGame(run, false)) return false;
    }
    return true;
  };
  // Past the intro, then a few lines into the backlog.
  if (!step(Mouse(40, 40), 2) || !step(Mouse(40, 40, true), 1) || !step(Mouse(40, 40), 150)) return false;
  const int lines = backlog ? 6 : 14;
  for (int i = 0; i < lines; ++i) {
    if (!step(Mouse(40, 40, true), 1) || !step(Mouse(40, 40), 1) || !step(Mouse(40, 40), 120)) return false;
  }
  if (backlog) {
    const double x = 931 * 2, y = 511 * 2;
    if (!step(Mouse(x, y, true), 1) || !step(Mouse(x, y), 1)) return false;
    return run.st->IsBacklogVisible;
  }
  return run.st->Scripter.BranchState == 1;
}

void RunDay(benchmark::State& state, bool backlog) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  DayRun run;
  if (!Prepare(run, backlog)) {
    state.SkipWithError("could not prepare the day");
    return;
  }
  const auto hover = backlog ? Mouse(600, 300) : Mouse(480, 260);
  for (auto _ : state) {
    engine::SetScriptedInput(hover);
    if (!engine::StepGame(run, true)) state.SkipWithError("tick failed");
    // Reading a pixel makes the GPU finish the frame, so its work is counted.
    benchmark::DoNotOptimize(engine::LastScreen().At(0, 0));
  }
  engine::ClearScriptedInput();
}

void BM_DayTickAndFrameBacklogOverFullRoom(benchmark::State& state) { RunDay(state, true); }
void BM_DayTickAndFrameTalkChoiceFullRoom(benchmark::State& state) { RunDay(state, false); }
BENCHMARK(BM_DayTickAndFrameBacklogOverFullRoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayTickAndFrameTalkChoiceFullRoom)->Unit(benchmark::kMillisecond);

}  // namespace
