#include "engine/audio.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/fault.hpp"
#include "lib/assets.hpp"
#include "support/pcm.hpp"

namespace {

using engine::audio::Player;
using testsupport::Frame;
using testsupport::FrameOf;
using testsupport::IndexFrame;

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::audio::MixForTest(nullptr, 0); }

  static std::vector<std::int16_t> Mix(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    engine::audio::MixForTest(out.data(), frames);
    return out;
  }

  static Player PlayStream(std::shared_ptr<engine::audio::Stream> s) {
    auto p = engine::audio::NewPlayer(std::move(s));
    EXPECT_TRUE(p.has_value());
    p->Play();
    return *p;
  }
};

// Reads a stream straight, in odd-sized pieces, to the given frame count.
std::vector<std::uint8_t> ReadFrames(engine::audio::Stream& s, std::size_t frames) {
  std::vector<std::uint8_t> out(frames * 4);
  std::size_t got = 0;
  while (got < out.size()) {
    std::size_t want = std::min<std::size_t>(out.size() - got, 1000);
    auto r = s.Read(std::span(out).subspan(got, want));
    EXPECT_TRUE(r.has_value());
    if (!r || *r == 0) break;
    got += *r;
  }
  out.resize(got);
  return out;
}

TEST_F(AudioTest, LoopJumpsToLoopStartAndCrossFadesFirstFrames) {
  // 2000-frame track, intro 100 frames, loop 1000 frames: the loop end is frame 1100.
  auto loop = engine::audio::NewInfiniteLoopWithIntro(engine::audio::NewBytesStream(testsupport::IndexPcm(2000)),
                                                      100 * 4, 1000 * 4);
  Player p = PlayStream(loop);
  auto out = Mix(1100 + 1000 + 300);
  for (std::int64_t f = 0; f < 1100; ++f) ASSERT_EQ(FrameOf(out, f), IndexFrame(f)) << f;
  // After each jump: the loop start fades in over what followed the loop end.
  for (std::int64_t pass : {1100, 2100}) {
    for (std::int64_t k = 0; k < engine::audio::kCrossFadeFrames; ++k) {
      Frame want = testsupport::BlendFrame(IndexFrame(100 + k), IndexFrame(1100 + k), k);
      ASSERT_EQ(FrameOf(out, pass + k), want) << pass << "+" << k;
    }
  }
  for (std::int64_t f = 1100 + 256; f < 2100; ++f) ASSERT_EQ(FrameOf(out, f), IndexFrame(f - 1000)) << f;
  EXPECT_EQ(FrameOf(out, 1100), IndexFrame(1100));  // frame 0 of the blend is the after-loop audio
  EXPECT_TRUE(p.IsPlaying());
  ASSERT_TRUE(p.Close());
}

TEST_F(AudioTest, LoopEdgeCases) {
  struct Case {
    const char* name;
    std::int64_t track_frames, intro_bytes, loop_bytes;
    std::int64_t at;     // a delivered frame
    std::int64_t want;   // the source frame it must be
    std::int64_t prev;   // the source frame just before it
  } cases[] = {
      // The track ends before the loop end: back to the loop start, unblended.
      {"track ends first", 500, 100 * 4, 1000 * 4, 500, 100, 499},
      // A loop start beyond the track loops from the start instead of hanging.
      {"start beyond track", 500, 5000 * 4, 1000 * 4, 500, 0, 499},
      // Lengths in bytes are rounded down to whole frames.
      {"rounded to frames", 2000, 100 * 4 + 3, 300 * 4 + 2, 400 + 257, 100 + 257, 100 + 256},
      // No loop length: loops at the end of the track.
      {"no loop length", 300, 10 * 4, 0, 300, 10, 299},
  };
  for (const auto& c : cases) {
    auto s = engine::audio::NewInfiniteLoopWithIntro(
        engine::audio::NewBytesStream(testsupport::IndexPcm(c.track_frames)), c.intro_bytes, c.loop_bytes);
    auto bytes = ReadFrames(*s, static_cast<std::size_t>(c.at + 1));
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.at + 1) * 4) << c.name;
    EXPECT_EQ(FrameOf(bytes, c.at), IndexFrame(c.want)) << c.name;
    EXPECT_EQ(FrameOf(bytes, c.at - 1), IndexFrame(c.prev)) << c.name;
  }
}

TEST_F(AudioTest, EmptyLoopEndsInsteadOfSpinning) {
  auto s = engine::audio::NewInfiniteLoopWithIntro(engine::audio::NewBytesStream(testsupport::IndexPcm(0)), 0, 400);
  std::uint8_t buf[64];
  auto r = s->Read(buf);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0u);
}

TEST_F(AudioTest, MixesVoicesWithVolumeAndClipping) {
  auto loud = std::make_shared<std::vector<std::uint8_t>>();
  for (int i = 0; i < 16; ++i) {
    std::int16_t v = i % 2 == 0 ? 30000 : -30000;
    loud->push_back(static_cast<std::uint8_t>(v & 0xff));
    loud->push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
  }
  Player a = engine::audio::NewPlayerFromBytes(loud);
  Player b = engine::audio::NewPlayerFromBytes(loud);
  a.Play();
  b.Play();
  auto out = Mix(2);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  b.SetVolume(0.0);
  a.SetVolume(0.5);
  out = Mix(1);
  EXPECT_EQ(out[0], 15000);
  EXPECT_EQ(out[1], -15000);
  a.SetVolume(7);
  EXPECT_EQ(a.Volume(), 1.0);
  ASSERT_TRUE(a.Close());
  ASSERT_TRUE(b.Close());
}

TEST_F(AudioTest, PlayerLifecycle) {
  Player p = engine::audio::NewPlayerFromBytes(testsupport::IndexPcm(100));
  EXPECT_FALSE(p.IsPlaying());  // made paused
  p.Play();
  auto out = Mix(10);
  EXPECT_EQ(FrameOf(out, 9), IndexFrame(9));
  p.Pause();
  EXPECT_FALSE(p.IsPlaying());
  Mix(10);  // a paused player does not advance
  p.Play();
  out = Mix(1);
  EXPECT_EQ(FrameOf(out, 0), IndexFrame(10));
  out = Mix(200);  // past the end: the rest is silence and the player is done
  EXPECT_EQ(FrameOf(out, 88), IndexFrame(98 + 1));
  EXPECT_EQ(FrameOf(out, 89), Frame{});
  EXPECT_FALSE(p.IsPlaying());
  p.Play();  // a finished sound stays finished
  EXPECT_FALSE(p.IsPlaying());
  ASSERT_TRUE(p.Close());
  ASSERT_TRUE(p.Close());  // closing twice is harmless
  EXPECT_TRUE(p.IsClosed());
  Player none;
  EXPECT_FALSE(none.IsPlaying());
  EXPECT_TRUE(none.Close());
  EXPECT_FALSE(engine::audio::NewPlayer(nullptr).has_value());
}

TEST_F(AudioTest, FinishedEffectsAreReleased) {
  Mix(1);  // sweeps voices closed by earlier tests
  const std::size_t before = engine::audio::LivePlayerCount();
  auto pcm = testsupport::IndexPcm(64);
  for (int i = 0; i < 1000; ++i) engine::audio::NewPlayerFromBytes(pcm).Play();  // handles dropped at once
  EXPECT_EQ(engine::audio::LivePlayerCount(), before + 1000);  // still sounding
  Mix(128);
  EXPECT_EQ(engine::audio::LivePlayerCount(), before);
}

class ThrowingStream : public engine::audio::Stream {
 public:
  engine::Result<std::size_t> Read(std::span<std::uint8_t>) override { engine::Fault("stream broke"); }
  engine::Result<std::int64_t> Seek(std::int64_t, engine::audio::Whence) override { return 0; }
  std::int64_t Length() const override { return -1; }
};

TEST_F(AudioTest, FaultOnAudioThreadIsKeptForTheLoop) {
  while (engine::TakeAudioFault()) {
  }
  Player p = PlayStream(std::make_shared<ThrowingStream>());
  Player ok = engine::audio::NewPlayerFromBytes(testsupport::IndexPcm(10));
  ok.Play();
  auto out = Mix(4);
  EXPECT_EQ(FrameOf(out, 3), IndexFrame(3));  // the other voice still sounds
  auto fault = engine::TakeAudioFault();
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->find("stream broke"), std::string::npos);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_FALSE(engine::TakeAudioFault().has_value());
  ASSERT_TRUE(p.Close());
  ASSERT_TRUE(ok.Close());
}

TEST_F(AudioTest, DecodesVorbisWholeAndAsSeekableStream) {
  auto data = lib::ReadFile(lib::FsPath("fx/ui_submit.ogg"));
  ASSERT_TRUE(data) << data.error().Message();
  auto whole = engine::audio::DecodeVorbis(*data);
  ASSERT_TRUE(whole) << whole.error().Message();
  // 0.3 s of stereo 16-bit at 44100 Hz.
  EXPECT_EQ(whole->size(), static_cast<std::size_t>(0.3 * 44100) * 4);
  auto s = engine::audio::OpenVorbisStream(*data);
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)->Length(), static_cast<std::int64_t>(whole->size()));
  for (std::int64_t at : {std::int64_t{4000}, std::int64_t{12}, std::int64_t{4002}}) {
    auto pos = (*s)->Seek(at, engine::audio::Whence::Start);
    ASSERT_TRUE(pos);
    EXPECT_EQ(*pos, at);
    std::vector<std::uint8_t> got(64);
    auto n = (*s)->Read(got);
    ASSERT_TRUE(n);
    ASSERT_EQ(*n, got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), whole->begin() + at)) << at;
  }
  auto end = (*s)->Seek(0, engine::audio::Whence::End);
  ASSERT_TRUE(end);
  std::uint8_t buf[8];
  EXPECT_EQ(*(*s)->Read(buf), 0u);

  const std::uint8_t junk[] = {'O', 'g', 'g', 'S', 0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(engine::audio::DecodeVorbis(junk).has_value());
  EXPECT_FALSE(engine::audio::OpenVorbisStream({}).has_value());
}

TEST_F(AudioTest, ConcurrentPlayersThread) {
  // The loop thread makes, plays, tunes and closes players while the audio
  // thread mixes them.
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<std::int16_t> out(512);
    while (!done.load()) engine::audio::MixForTest(out.data(), 256);
  });
  auto pcm = testsupport::IndexPcm(300);
  for (int i = 0; i < 300; ++i) {
    Player p = engine::audio::NewPlayerFromBytes(pcm);
    p.Play();
    p.SetVolume(0.3);
    if (i % 3 == 0) p.Pause();
    if (i % 2 == 0) ASSERT_TRUE(p.Close());
    (void)p.IsPlaying();
  }
  done = true;
  audio.join();
  Mix(1000);
}

}  // namespace
