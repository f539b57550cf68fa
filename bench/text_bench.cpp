// A full dialogue box of Japanese text: wrapped and drawn every frame, as the
// story scene does while a line types.
#include <benchmark/benchmark.h>

#include "engine/run.hpp"
#include "engine/text.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/wrap.hpp"

namespace {

const std::string kLine =
    "……ねえ、聞こえてる？　わたしはずっとここで待っていたの。あなたが来るのを、"
    "何日も何日も。窓の外の海はいつも同じ色で、時計の針だけが進んでいった。"
    "だから今日は、少しだけ話をさせて。いい？　本当に、少しだけだから。";

void BM_WrapDialogue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(game::util::WrapText(kLine, 56, "ja"));
}
BENCHMARK(BM_WrapDialogue);

void BM_DialogueBoxFrame(benchmark::State& state) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  game::settings::Current().Resolution = "1920x1080";
  game::settings::Current().Lang = "ja";
  engine::Image screen = engine::Image::New(1920, 1080);
  engine::Face face = game::util::fontutil::Font();
  for (auto _ : state) {
    screen.Clear();
    std::string text = game::util::WrapText(kLine, 56, "ja");
    auto o = game::util::fontutil::Option(game::util::fontutil::LAYOUT_NORMAL);
    o.geom.Translate(120, 760);
    engine::DrawText(screen, text, face, o);
    benchmark::DoNotOptimize(screen.At(0, 0));  // wait for the GPU
  }
}
BENCHMARK(BM_DialogueBoxFrame);

}  // namespace
