// Drawing costs: a screenful of textured quads, a line of Japanese text,
// one full-screen frame of a picture sequence decoded and uploaded, and a
// frame change of a streamed animation of such frames (decoded from its
// file, or unpacked where the animation loops).
#include <benchmark/benchmark.h>

#include "engine/graphics.hpp"
#include "engine/run.hpp"
#include "engine/text.hpp"
#include "game/util/animation.hpp"

#include "flush.hpp"

namespace {

using benchutil::Flush;

// Draws into offscreen images and reads a pixel back so that queued GPU work falls inside the
// measured time. The quad and text runs read back every eighth frame and once after the loop,
// which spreads the cost of waiting and bounds the queue; the two picture runs do it every
// iteration, as each pass concerns a single frame. Each run needs InitHeadless to succeed before
// it makes or loads an image, and otherwise skips with an error.
void BM_DrawQuads(benchmark::State& state) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  engine::Image screen = engine::Image::New(1920, 1080);
  engine::Image tile = engine::Image::New(256, 256);
  tile.Fill(engine::Color{200, 120, 40, 255});
  tile.FillRect(16, 16, 224, 224, engine::Color{25, 75, 125, 160});
  const int quads = 200;
  int frame = 0;
  for (auto _ : state) {
    screen.Clear();
    engine::DrawImageOptions o;
    for (int i = 0; i < quads; ++i) {
      // The options are reused for all 200 quads, so without the reset each rotation and shift
      // would pile on the one before.
      o.geom.Reset();
      o.geom.Rotate(i * 0.01);
      // The remainders keep the tiles spread over the screen: quad 18 gets x = 1746 % 1700 = 46
      // and y = 954 % 860 = 94.
      o.geom.Translate((i * 97) % 1700, (i * 53) % 860);
      o.color = engine::ColorScale{};
      // Even quads are drawn at alpha 0.5 and odd ones at 1.
      o.color.ScaleAlpha(0.5f + (i % 2) * 0.5f);
      screen.DrawImage(tile, o);
    }
    if (++frame % 8 == 0) Flush(screen);
  }
  Flush(screen);
  state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_DrawQuads)->Unit(benchmark::kMillisecond);

void BM_JapaneseLine(benchmark::State& state) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  engine::Image screen = engine::Image::New(1920, 1080);
  engine::Face face = engine::Face::Embedded(engine::FaceKind::General);
  const std::string line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い";
  engine::DrawTextOptions o;
  o.geom.Scale(3, 3);
  // Moving after scaling keeps the offset in screen pixels; the other way round, 500 would become
  // 1500, below the 1080 rows.
  o.geom.Translate(40, 500);
  o.line_spacing = 20;
  int frame = 0;
  for (auto _ : state) {
    engine::DrawText(screen, line, face, o);
    if (++frame % 8 == 0) Flush(screen);
  }
  Flush(screen);
}
BENCHMARK(BM_JapaneseLine)->Unit(benchmark::kMicrosecond);

void BM_DecodeFullScreenFrame(benchmark::State& state) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  for (auto _ : state) {
    auto img = game::util::LoadImage("images/effects/preface/preface_0000.png");
    if (!img) {
      state.SkipWithError(img.error().Message().c_str());
      return;
    }
    Flush(*img);
  }
}
BENCHMARK(BM_DecodeFullScreenFrame)->Unit(benchmark::kMillisecond);

void BM_StreamedFrameChange(benchmark::State& state) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return;
  }
  const bool loop = state.range(0) != 0;
  auto a = game::util::NewStreamedAnimation("images/effects/preface", 2, loop);
  if (!a) {
    state.SkipWithError(a.error().Message().c_str());
    return;
  }
  for (auto _ : state) {
    a->Next();
    Flush(a->Current().Image);
  }
}
BENCHMARK(BM_StreamedFrameChange)->ArgName("loops")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
