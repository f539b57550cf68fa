// Share of a core the run loop takes while the game stands on one screen
// (the "core_share" counter: process CPU time over wall time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "engine/run.hpp"

namespace {

class StandingScreen : public engine::Game {
 public:
  explicit StandingScreen(int ticks) : ticks_(ticks) {}
  engine::Result<void> Update() override {
    if (++tick_ >= ticks_) return engine::Fail(engine::Termination());
    return {};
  }
  void Draw(engine::Image& screen) override { screen.Fill(engine::Color{20, 20, 40, 255}); }
  void Layout(int, int, int* w, int* h) override {
    *w = 1280;
    *h = 720;
  }

 private:
  int ticks_;
  int tick_ = 0;
};

double ProcessSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_RunLoopStandingScreen(benchmark::State& state) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  engine::SetWindowSize(1280, 720);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    StandingScreen game(30);  // one second of play
    double c0 = ProcessSeconds();
    auto w0 = std::chrono::steady_clock::now();
    if (!engine::RunGame(game)) state.SkipWithError("run failed");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    cpu += ProcessSeconds() - c0;
  }
  state.counters["core_share"] = wall > 0 ? cpu / wall : 0;
}
BENCHMARK(BM_RunLoopStandingScreen)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
