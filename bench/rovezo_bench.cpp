// One minigame tick on the shipped play stage (over a thousand blocks): the
// stage answers the runner's queries from the cells around it, so the cost
// should stay a small fraction of a millisecond wherever the runner is.
#include <benchmark/benchmark.h>

#include "game/settings/settings.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"

namespace {

namespace rs = game::state::midnight::rovezostate;

void BM_RovezoStageTick(benchmark::State& state) {
  game::settings::Current().Resolution = "1920x1080";
  auto s = rs::newNormalStage();
  if (!s) {
    state.SkipWithError(s.error().Message().c_str());
    return;
  }
  auto& st = **s;
  // range(0): height of the runner's bottom above the stage's bottom; the
  // runner is dropped onto the blocks there and left running.
  const double height = double(state.range(0));
  st.Space.SetPosition(st.Player->Object, {20, st.Height - height - rs::RUNNER_HEIGHT / 2.0});
  int i = 0;
  for (auto _ : state) {
    // A jump every 40 ticks keeps it moving between levels.
    auto r = st.update(rs::Controls{++i % 40 == 0, false});
    benchmark::DoNotOptimize(r);
  }
  state.counters["shapes"] = double(st.Space.Size());
}
BENCHMARK(BM_RovezoStageTick)->Arg(60)->Arg(900)->Arg(1700)->Unit(benchmark::kMicrosecond);

void BM_RovezoStageCopy(benchmark::State& state) {
  game::settings::Current().Resolution = "1920x1080";
  auto s = rs::newNormalStage();
  if (!s) {
    state.SkipWithError(s.error().Message().c_str());
    return;
  }
  for (auto _ : state) {
    rs::Stage copy(**s);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_RovezoStageCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
