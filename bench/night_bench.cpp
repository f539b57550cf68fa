// One night tick with its frame at 1920x1080: the state's update, the
// drawer's update with a full copy, and the drawing of a whisper floating in
// with ten answer words drifting on their boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>

#include "engine/run.hpp"
#include "game/drawer/night/night.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/loader.hpp"
#include "game/settings/settings.hpp"
#include "game/state/night/night.hpp"
#include "game/util/uitext.hpp"

namespace {

// Times a night held at the moment its whisper floats in. The words go into a script kept in
// memory, which benchLoader wraps and every fresh night loads. Each pass updates the night, hands
// the drawer a copy with ten drifting boxes in place of the night's own, and draws it. When the
// whisper has finished floating in, restart rebuilds night, drawer and boxes with the clock
// paused, so the figures cover only that phase.
const char* kWords[10] = {"yes", "no", "good", "thanks", "sorry", "why", "ok", "sou", "naruhodo", "of_course"};

std::shared_ptr<game::script::NightCsvLoader> benchLoader() {
  std::string visibles;
  // Joins the words as "yes|no|good|...", with no bar before the first; the question row takes the
  // same list in both of its columns.
  for (const char* w : kWords) visibles += std::string(visibles.empty() ? "" : "|") + w;
  std::string line;
  for (int i = 0; i < 12; ++i) line += "The rain keeps falling on the roof tonight. ";
  auto fs = std::make_shared<game::script::MemoryFs>();
  fs->SetScript("en", "night_1.csv",
                "skit,1\ncake,desk-down\naction,\nq," + visibles + "," + visibles + "\ns,normal,\"" + line +
                    "\"\ngoto,midnight,today\n")
      .SetScript("en", "nightmisc.csv", "misc,desk-scold,silent\ns,angry,Speak.\njump,origin\n");
  return std::make_shared<game::script::NightCsvLoader>(fs);
}

void BM_NightTickAndFrame(benchmark::State& state) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  // The language must be the one benchLoader files its scripts under, "en".
  game::settings::Current().Resolution = "1920x1080";
  game::settings::Current().Lang = "en";
  if (!game::resource::Load("en") || !game::util::LoadUIText("en")) {
    state.SkipWithError("tables");
    return;
  }
  const auto loader = benchLoader();
  game::savedata::Data record;
  record.Progress = game::savedata::Progress{"night", "1", ""};

  // A fresh night standing at the start of its line, past the intro.
  std::unique_ptr<game::state::night::Night> night;
  std::optional<game::drawer::night::Night> drawer;
  std::vector<game::layout::night::Candidate> boxes;
  // Replaces all three pieces together, so drawer and boxes never carry over from an earlier
  // night; false means some step failed and the run must stop.
  const auto restart = [&] {
    night = std::make_unique<game::state::night::Night>();
    night->Loader = loader;
    if (!night->Load(record) || !night->Update()) return false;
    night->IsIntro = false;
    auto d = game::drawer::night::NewNight();
    if (!d) return false;
    drawer.emplace(std::move(*d));
    boxes.clear();
    for (int i = 0; i < 10; ++i) {
      // Two rows of five centres: i = 7 gives x = 250 + 150 * 2 = 550 and y = 500 + 220 = 720, so
      // its box spans 490 to 610 by 695 to 745.
      const double x = 250 + 150 * (i % 5), y = 500 + 220 * (i / 5);
      boxes.emplace_back(game::layout::night::FloatBox{x - 60, y - 25, x + 60, y + 25}, 0.6 * i);
    }
    return true;
  };
  if (!restart()) {
    state.SkipWithError("night");
    return;
  }
  engine::Image screen = engine::Image::New(1920, 1080);
  for (auto _ : state) {
    // The elapsed check spares a night whose whisper hasn't begun; by status alone it could be
    // rebuilt again and again without getting anywhere.
    if (night->Whisper.Status != game::state::night::FloatingIn && night->Whisper.TotalTick.Elapsed() > 0) {
      state.PauseTiming();
      const bool ok = restart();
      // The clock resumes before the result is checked, so it is running again even when the loop
      // is left.
      state.ResumeTiming();
      if (!ok) {
        state.SkipWithError("restart");
        break;
      }
    }
    if (!night->Load(record) || !night->Update()) {
      state.SkipWithError("update");
      break;
    }
    // The shipped layouts hold three boxes; the copy gets ten.
    game::state::night::Night copy = *night;
    // The boxes live outside the copy, which is dropped after each pass, so their drift carries on
    // from tick to tick.
    for (auto& b : boxes) b.Update(1);
    copy.CandidatePositions = boxes;
    if (!drawer->Update(copy)) {
      state.SkipWithError("drawer");
      break;
    }
    screen.Clear();
    drawer->Draw(screen);
    benchmark::DoNotOptimize(screen.At(0, 0));
  }
}
BENCHMARK(BM_NightTickAndFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
