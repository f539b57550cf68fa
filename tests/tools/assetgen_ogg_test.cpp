// The sound generator, run as the build runs it, on a small manifest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio.hpp"
#include "support/assetgen_run.hpp"

namespace fs = std::filesystem;

namespace {

class AssetgenOgg : public testsupport::AssetgenTest {
 protected:
  // Decodes an output of the last run to raw PCM bytes. A failed decode is recorded without ending
  // the test and gives an empty vector, so callers can go on to compare sizes.
  std::vector<std::uint8_t> Decode(const std::string& path) {
    std::vector<std::uint8_t> bytes = ReadOutput(path);
    auto pcm = engine::audio::DecodeVorbis(bytes);
    EXPECT_TRUE(pcm) << path;
    return pcm ? *pcm : std::vector<std::uint8_t>{};
  }
};

TEST_F(AssetgenOgg, MakesSoundsOfTheGivenLength) {
  ASSERT_EQ(Run("ogg fx/a.ogg 0.25 tone 440 880\n"
                "ogg fx/b.ogg 0.25 noise\n"
                "ogg musics/x/c.ogg 2 chord 220 330\n"
                "ogg musics/x/d.ogg 3 sections 0 196 1 220 2 300\n"),
            0);
  struct Case {
    const char* path;
    double seconds;
  } cases[] = {{"fx/a.ogg", 0.25}, {"fx/b.ogg", 0.25}, {"musics/x/c.ogg", 2}, {"musics/x/d.ogg", 3}};
  for (const auto& c : cases) {
    auto pcm = Decode(c.path);
    // The length is exact, in whole frames of four bytes at 44100 a second: 0.25 s gives 11025
    // frames, so 44100 bytes.
    EXPECT_EQ(pcm.size(), static_cast<std::size_t>(c.seconds * 44100) * 4) << c.path;
    // Fails when every byte is zero, and also on an empty result, where both counts are 0.
    EXPECT_NE(std::count(pcm.begin(), pcm.end(), 0), static_cast<long>(pcm.size())) << c.path << " is silent";
  }
  // Both last 0.25 s, so only their content can tell them apart.
  EXPECT_NE(Decode("fx/a.ogg"), Decode("fx/b.ogg"));
}

TEST_F(AssetgenOgg, SkipsUnchangedLines) {
  ASSERT_EQ(Run("ogg fx/a.ogg 0.1 tone 440\n"), 0);
  auto stamp = fs::last_write_time(root / "fx/a.ogg");
  // Set back an hour, so that a rewrite shows however coarse the file system's clock is.
  fs::last_write_time(root / "fx/a.ogg", stamp - std::chrono::hours(1));
  ASSERT_EQ(Run("ogg fx/a.ogg 0.1 tone 440\n"), 0);
  EXPECT_EQ(fs::last_write_time(root / "fx/a.ogg"), stamp - std::chrono::hours(1));
  // The same path with a new length must be made again: 8820 frames, not 4410.
  ASSERT_EQ(Run("ogg fx/a.ogg 0.2 tone 440\n"), 0);
  EXPECT_EQ(Decode("fx/a.ogg").size(), static_cast<std::size_t>(0.2 * 44100) * 4);
}

TEST_F(AssetgenOgg, RefusesBadLines) {
  // Each line gets its own run, so one refusal cannot hide another line being accepted.
  for (const char* line : {
           "ogg ../x.ogg 1 tone 440",
           "ogg fx/.x.ogg 1 tone 440",
           "ogg fx/x.wav 1 tone 440",
           "ogg fx/x.ogg 0 tone 440",
           "ogg fx/x.ogg 1",
           "ogg fx/x.ogg 1 tone",
           "ogg fx/x.ogg 1 tone 440 500 600",
           "ogg fx/x.ogg 1 noise 3",
           "ogg fx/x.ogg 1 sections 0",
           "ogg fx/x.ogg 1 hum 440",
           "ogg fx/x.ogg one tone 440",
       }) {
    EXPECT_NE(Run(std::string(line) + "\n"), 0) << line;
  }
  // Eight of the lines name this path, so one look after the loop covers them.
  EXPECT_FALSE(fs::exists(root / "fx/x.ogg"));
}

}  // namespace
