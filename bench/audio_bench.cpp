// Cost of the audio path per second of sound: decoding music as it plays,
// decoding an effect whole, and mixing eight voices.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio.hpp"
#include "lib/assets.hpp"

namespace {

// Fixes what one second of sound means in decoded bytes: the streaming loop reads up to this size
// and the mixer's source buffer is filled to it. The encoded files are read before the timed
// loops, so disk time stays out of the figures, and a file that can't be read skips its benchmark
// with an error.
constexpr int kSecondBytes = engine::audio::kSampleRate * engine::audio::kBytesPerFrame;

void BM_StreamVorbisSecond(benchmark::State& state) {
  auto data = lib::ReadFile(lib::FsPath("musics/night/dead.ogg"));
  if (!data) {
    state.SkipWithError("no track");
    return;
  }
  auto s = engine::audio::OpenVorbisStream(*data);
  std::vector<std::uint8_t> buf(4096);
  for (auto _ : state) {
    // Rewinding makes every pass decode the same opening second; a failed seek ends the run.
    if (!(*s)->Seek(0, engine::audio::Whence::Start)) break;
    std::size_t got = 0;
    while (got < kSecondBytes) got += *(*s)->Read(buf);
    benchmark::DoNotOptimize(buf.data());
  }
  // One iteration is one second of sound, so the iteration rate is also the playback speed: 5 ms
  // an iteration shows as 200.
  state.counters["audio_s_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamVorbisSecond)->Unit(benchmark::kMillisecond);

void BM_DecodeEffectWhole(benchmark::State& state) {
  auto data = lib::ReadFile(lib::FsPath("fx/call_receive.ogg"));  // 2 s
  if (!data) {
    state.SkipWithError("no effect");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine::audio::DecodeVorbis(*data));
}
BENCHMARK(BM_DecodeEffectWhole)->Unit(benchmark::kMillisecond);

void BM_MixEightVoicesSecond(benchmark::State& state) {
  engine::audio::MixForTest(nullptr, 0);
  auto pcm = std::make_shared<std::vector<std::uint8_t>>(kSecondBytes, 7);
  std::vector<std::int16_t> out(1024 * 2);
  for (auto _ : state) {
    std::vector<engine::audio::Player> players;
    for (int i = 0; i < 8; ++i) {
      players.push_back(engine::audio::NewPlayerFromBytes(pcm));
      players.back().SetVolume(0.5);
      players.back().Play();
    }
    // Whole blocks only, so the last may pass the second: at a rate of 48000 it takes 47 blocks,
    // 48128 frames.
    for (int done = 0; done < engine::audio::kSampleRate; done += 1024) engine::audio::MixForTest(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixEightVoicesSecond)->Unit(benchmark::kMillisecond);

}  // namespace
