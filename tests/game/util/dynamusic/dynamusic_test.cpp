/*
 * Checks music that loops inside named sections of one track and changes section at a loop end.
 * The source is an index stream, whose frames can be told apart by their position, so each output
 * frame can be traced to the place it was read from. Offsets are in bytes and frames are 4 bytes,
 * hence the many divisions by 4. Reads move the player on, so the order of the skip and take calls
 * in a test matters. The last test shares one player between two threads.
 */
#include "game/util/dynamusic/dynamusic.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/pcm.hpp"

namespace {

namespace dyn = game::util::dynamusic;
using testsupport::FrameOf;
using testsupport::IndexFrame;

// 44100 frames a second of 4 bytes each make 176400 bytes a second, which turns the section times
// from seconds into byte offsets.
constexpr double kBps = 44100.0 * 4;

std::map<std::string, dyn::Section> ShoreSections() {
  return {
      {"default", dyn::NewSection(kBps, 89.343, 117.372)},
      {"tense", dyn::NewSection(kBps, 117.372, 173.431)},
      {"break", dyn::NewSection(kBps, 173.471, 229.489)},
  };
}

// A 231-second index track cut into the shore's sections.
std::shared_ptr<dyn::Dynamusic> ShoreOverIndex() {
  // The track must run on past the last section's end at 229.489 seconds, because the cross-fade
  // reads source frames from beyond a loop end.
  return dyn::NewDynamusic(std::make_shared<testsupport::IndexStream>(231LL * 176400), ShoreSections());
}

// Reads and drops bytes up to the given count.
void Skip(dyn::Dynamusic& d, std::int64_t bytes) {
  std::vector<std::uint8_t> buf(1 << 16);
  while (bytes > 0) {
    // A read may return less than was asked for, so the loop counts what arrived. Capping each
    // request at the remainder makes the player stop exactly at the given byte.
    auto n = d.Read(std::span(buf).first(static_cast<std::size_t>(std::min<std::int64_t>(bytes, buf.size()))));
    ASSERT_TRUE(n);
    // Without this check a read of nothing would keep the loop running for ever.
    ASSERT_GT(*n, 0u);
    bytes -= static_cast<std::int64_t>(*n);
  }
}

std::vector<std::uint8_t> Take(dyn::Dynamusic& d, std::size_t frames) {
  std::vector<std::uint8_t> out(frames * 4);
  std::size_t got = 0;
  while (got < out.size()) {
    auto n = d.Read(std::span(out).subspan(got));
    EXPECT_TRUE(n);
    // ASSERT macros cannot be used in a function that returns a value, so a failed or empty read
    // leaves the loop by hand and the rest of the buffer stays zero.
    if (!n || *n == 0) break;
    got += *n;
  }
  return out;
}

TEST(DynamusicSection, ShoreOffsets) {
  struct Case {
    const char* name;
    // lstart and llength are LoopStart and LoopLength cut down to whole 4-byte frames: 15760105
    // becomes 15760104 and 4944315 becomes 4944312. Their sum, 20704416, is the end of the default
    // loop.
    std::int64_t loop_start, lstart, loop_length, llength, end;
  } cases[] = {
      {"default", 15760105, 15760104, 4944315, 4944312, 20704416},
      {"tense", 20704420, 20704420, 9888807, 9888804, 30593224},
      {"break", 30600284, 30600284, 9881575, 9881572, 40481856},
  };
  auto sections = ShoreSections();
  for (const auto& c : cases) {
    const dyn::Section& s = sections.at(c.name);
    EXPECT_EQ(s.LoopStart, c.loop_start) << c.name;
    EXPECT_EQ(s.lstart, c.lstart) << c.name;
    EXPECT_EQ(s.LoopLength, c.loop_length) << c.name;
    EXPECT_EQ(s.llength, c.llength) << c.name;
    EXPECT_EQ(s.length(), c.end) << c.name;
  }
}

TEST(Dynamusic, LoopsDefaultWithCrossFade) {
  auto d = ShoreOverIndex();
  const std::int64_t start = 15760104 / 4, end = 20704416 / 4;
  // Stops two frames before the loop end, so index 2 of the next take is the first frame after the
  // jump back.
  Skip(*d, 20704416 - 8);
  auto got = Take(*d, 2 + 300);
  EXPECT_EQ(FrameOf(got, 0), IndexFrame(end - 2));
  EXPECT_EQ(FrameOf(got, 1), IndexFrame(end - 1));
  // For 256 frames after the jump, the start of the loop is mixed with what follows its end in the
  // source, weighted by k. From frame 256 on the loop is heard alone.
  for (std::int64_t k = 0; k < 256; ++k) {
    ASSERT_EQ(FrameOf(got, 2 + k), testsupport::BlendFrame(IndexFrame(start + k), IndexFrame(end + k), k)) << k;
  }
  EXPECT_EQ(FrameOf(got, 2 + 256), IndexFrame(start + 256));
  EXPECT_EQ(d->CurrentSectionName(), "default");
}

TEST(Dynamusic, RequestTakesEffectAtTheLoopEnd) {
  auto d = ShoreOverIndex();
  const std::int64_t default_end = 20704416 / 4, tense_start = 20704420 / 4, tense_end = 30593224 / 4;
  Skip(*d, 18000000);  // the middle of the first pass through the default loop
  d->SetSection("break");
  d->SetSection("tense");  // replaces the earlier request
  // Lands on byte 20704412, one frame before the loop end, where the request must still be
  // waiting.
  Skip(*d, 20704416 - 18000000 - 4);
  EXPECT_EQ(d->CurrentSectionName(), "default");  // not before the loop end
  auto got = Take(*d, 1 + 10);
  EXPECT_EQ(FrameOf(got, 0), IndexFrame(default_end - 1));
  for (std::int64_t k = 0; k < 10; ++k) EXPECT_EQ(FrameOf(got, 1 + k), IndexFrame(tense_start + k)) << k;  // unblended
  EXPECT_EQ(d->CurrentSectionName(), "tense");

  // The tense loop then loops on itself, now blended.
  Skip(*d, (tense_end - tense_start - 10) * 4);
  got = Take(*d, 3);
  // At k = 0 the blend is still entirely the old material, so the first frame is the one just past
  // the loop end.
  EXPECT_EQ(FrameOf(got, 0), IndexFrame(tense_end));
  EXPECT_EQ(FrameOf(got, 1), testsupport::BlendFrame(IndexFrame(tense_start + 1), IndexFrame(tense_end + 1), 1));
  EXPECT_EQ(d->CurrentSectionName(), "tense");
}

TEST(Dynamusic, UnknownSectionKeepsLooping) {
  // At 4 bytes a second the section times can be read as frame numbers: the loop runs from frame
  // 100 to frame 1000.
  auto d = dyn::NewDynamusic(std::make_shared<testsupport::IndexStream>(8000), {{"default", dyn::NewSection(4, 100, 1000)}});
  d->SetSection("nowhere");
  auto got = Take(*d, 1000 + 300);
  EXPECT_EQ(FrameOf(got, 999), IndexFrame(999));
  EXPECT_EQ(FrameOf(got, 1000 + 256), IndexFrame(100 + 256));
  EXPECT_EQ(d->CurrentSectionName(), "default");
}

TEST(Dynamusic, Seek) {
  auto d = dyn::NewDynamusic(std::make_shared<testsupport::IndexStream>(4000), {{"default", dyn::NewSection(4, 100, 300)}});
  Skip(*d, 40);
  auto here = d->Seek(0, engine::audio::Whence::Current);
  ASSERT_TRUE(here);
  EXPECT_EQ(*here, 40);
  auto bad = d->Seek(0, engine::audio::Whence::End);
  ASSERT_FALSE(bad);
  // The refused seek must leave the player where it was, at byte 40.
  EXPECT_EQ(d->Position(), 40);
  EXPECT_FALSE(d->Seek(-4, engine::audio::Whence::Start));
  // Past the loop start, a position folds into the loop.
  auto folded = d->Seek(400 + 800 + 8, engine::audio::Whence::Start);
  ASSERT_TRUE(folded);
  // The loop covers bytes 400 to 1200, so 1208 is 8 bytes into a second pass and folds to 408,
  // which is frame 102.
  EXPECT_EQ(*folded, 400 + 8);
  EXPECT_EQ(FrameOf(Take(*d, 1), 0), IndexFrame(102));
}

TEST(Dynamusic, PositionBeyondFirstLoopIsAnError) {
  auto src = std::make_shared<testsupport::IndexStream>(4000);
  // Byte 1300 is past the loop end at 300 * 4 = 1200. A source that already stands there makes the
  // first read fail; it is not folded back as a seek would be.
  ASSERT_TRUE(src->Seek(1300, engine::audio::Whence::Start));
  auto d = dyn::NewDynamusic(src, {{"default", dyn::NewSection(4, 100, 300)}});
  std::uint8_t buf[16];
  auto r = d->Read(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "audio: stream position must be less than the specified length");
}

TEST(Dynamusic, ThreadSectionHandOver) {
  // Short loops so the audio thread passes many loop ends while the loop
  // thread keeps asking for sections.
  auto d = dyn::NewDynamusic(std::make_shared<testsupport::IndexStream>(40000),
                            {{"default", dyn::NewSection(4, 0, 1000)},
                             {"tense", dyn::NewSection(4, 1000, 2000)},
                             {"break", dyn::NewSection(4, 2000, 3000)}});
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<std::uint8_t> buf(1024);
    while (!done.load()) {
      auto n = d->Read(buf);
      ASSERT_TRUE(n);
      ASSERT_GT(*n, 0u);
    }
  });
  const char* names[] = {"tense", "break", "default"};
  for (int i = 0; i < 20000; ++i) d->SetSection(names[i % 3]);
  done = true;
  // The thread uses local variables by reference, so it must have ended before they go out of
  // scope.
  audio.join();
  std::string now = d->CurrentSectionName();
  // Which request was taken last depends on timing, so each of the three names is accepted.
  EXPECT_TRUE(now == "default" || now == "tense" || now == "break") << now;
}

}  // namespace
