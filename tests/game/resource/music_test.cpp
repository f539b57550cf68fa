/*
 * Tests the music list and the player that starts, fades, mutes, holds and loops tracks. SetMusic
 * or SetDynamusic starts a voice, and each Update then moves the ramps one tick and applies the
 * volume setting. Most tests call Update by hand and mix sound without waiting, so ticks and
 * playing time pass independently of the clock. The last test instead leaves mixing to the output
 * device's own thread.
 */
#include "game/resource/music.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/fault.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debugprint/debugprint.hpp"

namespace {

using game::resource::MusicInfo;
using game::resource::MusicPlayer;

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::audio::MixForTest(nullptr, 0);  // keep the device from pulling
    ASSERT_TRUE(game::resource::LoadAllMusics());
    game::settings::Current().MusicVolume = 10;
  }
  void TearDown() override {
    // An audio player is a handle: closing this copy stops the voice that the music player holds.
    engine::audio::Player p = player.AudioPlayer();
    (void)p.Close();
  }

  // Runs one Update and returns the player's volume, as a share of full.
  double Step() {
    EXPECT_TRUE(player.Update());
    // Full volume, at a MusicVolume of 10, is 0.5 on the audio player, so dividing by it gives 1
    // for an unmuted track.
    return player.AudioPlayer().Volume() / 0.5;
  }

  // Moves the playing position on by s seconds without waiting, in portions of at most 44100
  // frames, which is one second of sound. 1.5 seconds become portions of 44100 and 22050 frames.
  static void MixSeconds(double s) {
    int frames = static_cast<int>(s * 44100);
    while (frames > 0) {
      int n = std::min(frames, 44100);
      engine::audio::MixForTest(nullptr, n);
      frames -= n;
    }
  }

  MusicPlayer player;
};

TEST_F(MusicTest, ListRecords) {
  struct Case {
    const char* key;
    float begins, ends;
  } cases[] = {
      {"preface.noise", 0, 30},       {"ending.g", 0.25f, 48.5f},      {"endroll.endroll", 0, 0},
      {"day.open", 1.6f, 155.2f},  // the later of its two records
      {"night.shore-ambient", 0, 28.029f}, {"postend.nopiano", 42.857f, 97.714f},
  };
  for (const auto& c : cases) {
    MusicInfo m = game::resource::Music(c.key);
    // Building the key again from the record's directory and ID must give the key it was found
    // under.
    EXPECT_EQ(game::resource::getMusicKey(m.Directory, m.ID), c.key);
    EXPECT_EQ(m.LoopBeginsAt, c.begins) << c.key;
    EXPECT_EQ(m.LoopEndsAt, c.ends) << c.key;
  }
  // A track without a record gives a default MusicInfo, not an error.
  EXPECT_EQ(game::resource::Music("day.openslow"), MusicInfo{});
  EXPECT_EQ(game::resource::Music("night.shore"), MusicInfo{});
}

TEST_F(MusicTest, ParsesRows) {
  auto empty = game::resource::parseMusicInfoFromRow({"a", "b", "c", "", "2.5"});
  ASSERT_TRUE(empty);
  // An empty start field is read as -1, which keeps it distinct from a loop that starts at 0.
  EXPECT_EQ(empty->LoopBeginsAt, -1.0f);
  EXPECT_EQ(empty->LoopEndsAt, 2.5f);
  auto bad = game::resource::parseMusicInfoFromRow({"a", "b", "c", "1x", "2"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(), "strconv.ParseFloat: parsing \"1x\": invalid syntax");
  // A row that is too short is a fault and throws, while a malformed number comes back as an
  // error.
  EXPECT_THROW((void)game::resource::parseMusicInfoFromRow({"a", "b", "c", "1"}), engine::FaultError);
}

TEST_F(MusicTest, LoopBytes) {
  auto g = game::resource::LoopBytesOf(game::resource::Music("ending.g"));
  // Sound runs at 176400 bytes a second, 4 for each of 44100 frames. A start of 0.25 s is byte
  // 44100, and an end of 48.5 s is byte 8555400, reached by adding the intro and the loop.
  EXPECT_EQ(g.intro, 44100);
  EXPECT_EQ(g.intro + g.loop, 8555400);
  auto p = game::resource::LoopBytesOf(game::resource::Music("prologue.prologue"));
  // Multiplied in float, as rounding ahead of the cut to a whole number can change the byte count.
  EXPECT_EQ(p.intro, static_cast<std::int64_t>(176400.0f * 44.308f));
}

TEST_F(MusicTest, SameKeyStartsOnce) {
  ASSERT_TRUE(player.SetMusic("title", "title"));
  engine::audio::Player first = player.AudioPlayer();
  ASSERT_TRUE(player.SetMusic("title", "title"));
  // This handle was taken before the second request, so it shows that the original voice was
  // neither stopped nor replaced.
  EXPECT_TRUE(first.IsPlaying());
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_EQ(player.CurrentMusicInfo().ID, "title");
  ASSERT_TRUE(player.Close());
  EXPECT_EQ(player.CurrentKey(), "");
  EXPECT_FALSE(first.IsPlaying());
  ASSERT_TRUE(player.SetMusic("title", "title"));
  EXPECT_TRUE(player.IsPlaying());
  // The restart uses a new voice; the closed one stays silent.
  EXPECT_FALSE(first.IsPlaying());
}

TEST_F(MusicTest, VolumeFollowsSettings) {
  ASSERT_TRUE(player.SetMusic("title", "title"));
  EXPECT_DOUBLE_EQ(player.AudioPlayer().Volume(), 0.5);
  // A changed setting is picked up by the next Update. Each step is worth 0.05, so 4 gives 0.2.
  game::settings::Current().MusicVolume = 0;
  ASSERT_TRUE(player.Update());
  EXPECT_DOUBLE_EQ(player.AudioPlayer().Volume(), 0.0);
  game::settings::Current().MusicVolume = 4;
  ASSERT_TRUE(player.Update());
  EXPECT_NEAR(player.AudioPlayer().Volume(), 0.2, 1e-6);
}

TEST_F(MusicTest, MuteRamps) {
  ASSERT_TRUE(player.SetMusic("title", "title"));
  player.Mute(90);
  for (int n = 1; n <= 90; ++n) {
    // Both ramps are part of the 90 ticks: the volume falls over the first 15, is silent through
    // tick 75 and rises over the last 15. Tick 3 gives 0.8, tick 78 gives 0.2 and tick 90 is full
    // again.
    double want = n <= 14 ? 1 - n / 15.0 : n <= 75 ? 0 : n <= 89 ? (n - 75) / 15.0 : 1;
    ASSERT_NEAR(Step(), want, 1e-6) << "tick " << n;
  }
  EXPECT_EQ(player.MuteDuration(), 0);
  EXPECT_NEAR(Step(), 1, 1e-6);
  // A short mute lets the two ramps overlap; both factors apply.
  player.Mute(20);
  for (int n = 1; n <= 20; ++n) {
    // At tick 10 both factors are 1/3, so the volume is 1/9. From tick 15 the falling factor no
    // longer counts, and the volume jumps from 0.04 at tick 14 to 2/3.
    double down = n < 15 ? 1 - n / 15.0 : 1;
    double up = n >= 5 && n < 20 ? (n - 5) / 15.0 : 1;
    ASSERT_NEAR(Step(), n == 20 ? 1 : down * up, 1e-6) << "tick " << n;
  }
}

TEST_F(MusicTest, FadeOutThenClose) {
  ASSERT_TRUE(player.SetMusic("title", "title"));
  player.FadeOut();
  for (int n = 0; n < 60; ++n) {
    // The volume is set before the fade counter moves on, so the first update is still at full
    // volume. The sixtieth sets 1/60 and closes the track in the same call.
    ASSERT_NEAR(Step(), 1 - n / 60.0, 1e-6) << "tick " << n;
    EXPECT_EQ(player.IsPlaying(), n < 59) << "tick " << n;
  }
  // The close clears the key as well, so a later request for the same track is not taken for a
  // repeat.
  EXPECT_EQ(player.CurrentKey(), "");
  EXPECT_EQ(player.CurrentMusicInfo(), MusicInfo{});
  ASSERT_TRUE(player.SetMusic("day", "first"));
  EXPECT_TRUE(player.IsPlaying());
}

// The same track asked for again, at points of a fade-out: while it still
// sounds the request changes nothing and the fade goes on; once the fade has
// closed it, the track starts afresh at full volume.
TEST_F(MusicTest, SameTrackAgainAroundAFadeOut) {
  struct Case {
    const char* name;
    bool sectioned;   // night/shore through SetDynamusic
    int fadedTicks;   // updates of the fade before the request
    bool startsAgain;
  } cases[] = {
      {"half-way", false, 30, false},
      {"last sounding tick", false, 59, false},
      {"just closed", false, 60, true},
      {"long after", false, 300, true},
      {"sectioned, half-way", true, 30, false},
      {"sectioned, closed", true, 60, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MusicPlayer p;
    // Both ways of asking are put behind one call, so the sectioned track goes through the same
    // steps.
    auto ask = [&] { return c.sectioned ? p.SetDynamusic("night", "shore") : p.SetMusic("title", "title"); };
    ASSERT_TRUE(ask());
    const engine::audio::Player first = p.AudioPlayer();
    p.FadeOut();
    for (int n = 0; n < c.fadedTicks; ++n) ASSERT_TRUE(p.Update());
    ASSERT_TRUE(ask());
    if (c.startsAgain) {
      EXPECT_FALSE(first.IsPlaying());
      EXPECT_TRUE(p.IsPlaying());
      ASSERT_TRUE(p.Update());
      EXPECT_DOUBLE_EQ(p.AudioPlayer().Volume(), 0.5);
      // 70 updates are more than a whole fade of 60, so a leftover fade would have closed the
      // track by now.
      for (int n = 0; n < 70; ++n) ASSERT_TRUE(p.Update());
      EXPECT_TRUE(p.IsPlaying()) << "no fade left over";
    } else {
      EXPECT_TRUE(first.IsPlaying()) << "the same voice goes on";
      // Runs only the rest of the fade: after 59 faded ticks a single update is left. Had the
      // request restarted the fade, the track would still sound here.
      for (int n = c.fadedTicks; n < 60; ++n) ASSERT_TRUE(p.Update());
      EXPECT_FALSE(p.IsPlaying()) << "the fade closed it";
    }
    EXPECT_EQ(p.CurrentKey() != "", p.IsPlaying());
    // Closes the voice through a copy of the handle, since p going out of scope is not relied on
    // to stop it.
    ASSERT_TRUE(engine::audio::Player(p.AudioPlayer()).Close());
  }
}

// A held track stands until it is let go; closing, fading or changing the
// track ends the hold, so no later scene finds a held track left over.
TEST_F(MusicTest, HoldStandsTheTrackUntilLetGoOrEnded) {
  // Without a track the request is dropped, not kept for the next one.
  player.Hold(true);
  EXPECT_FALSE(player.IsHeld()) << "nothing to hold";
  struct Case {
    const char* name;
    std::function<void(MusicPlayer&)> end;
    std::string key;  // current afterwards
    bool playing;     // afterwards, and after a let-go
    bool held;
  };
  const std::vector<Case> cases = {
      {"let go", [](MusicPlayer& p) { p.Hold(false); }, "title.title", true, false},
      {"closed", [](MusicPlayer& p) { ASSERT_TRUE(p.Close()); }, "", false, false},
      {"another track", [](MusicPlayer& p) { ASSERT_TRUE(p.SetMusic("day", "first")); }, "day.first", true, false},
      {"faded out",
       [](MusicPlayer& p) {
         p.FadeOut();
         for (int n = 0; n < 60; ++n) ASSERT_TRUE(p.Update());
       },
       "", false, false},
      {"same track", [](MusicPlayer& p) { ASSERT_TRUE(p.SetMusic("title", "title")); }, "title.title", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MusicPlayer p;
    ASSERT_TRUE(p.SetMusic("title", "title"));
    p.Hold(true);
    ASSERT_TRUE(p.IsHeld());
    ASSERT_FALSE(p.IsPlaying());
    // Holding silences the track but leaves its key in place, and ordinary updates must not resume
    // it.
    for (int n = 0; n < 5; ++n) ASSERT_TRUE(p.Update());
    ASSERT_FALSE(p.IsPlaying()) << "the player's tick does not let go";
    c.end(p);
    EXPECT_EQ(p.CurrentKey(), c.key);
    EXPECT_EQ(p.IsHeld(), c.held);
    EXPECT_EQ(p.IsPlaying(), c.playing);
    p.Hold(false);
    // Letting go resumes a track that is still held, as after asking for the same one again. Where
    // the hold had already ended, it changes nothing, so a closed track stays silent.
    EXPECT_EQ(p.IsPlaying(), c.playing || c.held);
    ASSERT_TRUE(engine::audio::Player(p.AudioPlayer()).Close());
  }
}

TEST_F(MusicTest, DebugLineShowsTrackAndFade) {
  namespace dp = game::util::debugprint;
  struct Case {
    bool fade;
    int updates;
    const char* want;  // the line of the last update, made before its step
  } cases[] = {{false, 1, "title.title  0"}, {true, 1, "title.title out 0"}, {true, 3, "title.title out 2"}};
  for (const auto& c : cases) {
    MusicPlayer p;
    ASSERT_TRUE(p.SetMusic("title", "title"));
    if (c.fade) p.FadeOut();
    for (int i = 0; i < c.updates; ++i) {
      // Clears the lines of the previous update, so that the last line read below comes from the
      // final one.
      dp::Reset();
      ASSERT_TRUE(p.Update());
    }
    ASSERT_FALSE(dp::Lines().empty());
    // With no fade, the place of "out" is empty and two spaces remain. The number is the fade's
    // counter before the step, so the third update shows 2.
    EXPECT_EQ(dp::Lines().back(), c.want);
    ASSERT_TRUE(engine::audio::Player(p.AudioPlayer()).Close());
  }
}

TEST_F(MusicTest, NewTrackCancelsFade) {
  ASSERT_TRUE(player.SetMusic("title", "title"));
  player.FadeOut();
  // Thirty updates bring the old track to about half volume, which the new one must not inherit.
  for (int n = 0; n < 30; ++n) Step();
  ASSERT_TRUE(player.SetMusic("day", "first"));
  for (int n = 0; n < 70; ++n) ASSERT_NEAR(Step(), 1, 1e-6);
  EXPECT_TRUE(player.IsPlaying());
}

TEST_F(MusicTest, NoPlayerNoEffect) {
  player.Mute(90);
  player.FadeOut();
  player.SetDynamicSection("tense");
  // A mute without a track is ignored, so it cannot silence the first track that starts later.
  EXPECT_EQ(player.MuteDuration(), 0);
  EXPECT_TRUE(player.Update());
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.CurrentMusicInfo(), MusicInfo{});
  EXPECT_TRUE(player.Close());
}

TEST_F(MusicTest, MissingTrack) {
  auto r = player.SetMusic("nowhere", "none");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "failed to play new music: open full_cmp/musics/nowhere/none.ogg: file does not exist");
  EXPECT_TRUE(r.error().Is(engine::ErrorKind::NotExist));
  // The key is stored even though opening failed. The repeated request below therefore counts as
  // the current track and succeeds without another try, so its success does not mean that music is
  // playing.
  EXPECT_EQ(player.CurrentKey(), "nowhere.none");
  EXPECT_TRUE(player.SetMusic("nowhere", "none"));  // the same request again does nothing
}

TEST_F(MusicTest, OnceOrLooping) {
  struct Case {
    const char* dir;
    const char* id;
    double seconds;
    bool still_playing;
  } cases[] = {
      {"endroll", "endroll", 31, false},  // loop end 0: plays once
      {"day", "openslow", 21, false},     // no record
      {"ending", "g", 55, true},          // loops between 0.25 s and 48.5 s
  };
  for (const auto& c : cases) {
    MusicPlayer p;
    ASSERT_TRUE(p.SetMusic(c.dir, c.id));
    // The looping track gets 55 seconds, past its loop end at 48.5, so it can still be playing
    // only if it went back. The other two are mixed to beyond their ends.
    MixSeconds(c.seconds);
    EXPECT_EQ(p.IsPlaying(), c.still_playing) << c.dir << "/" << c.id;
    ASSERT_TRUE(engine::audio::Player(p.AudioPlayer()).Close());
  }
}

TEST_F(MusicTest, SectionedShore) {
  auto bad = player.SetDynamusic("night", "coffee");
  ASSERT_FALSE(bad);
  // The refusal carries the same prefix as a missing file, so callers see one form of message from
  // both kinds of request.
  EXPECT_EQ(bad.error().Message(), "failed to play new music: unsupported music: night/coffee");
  ASSERT_TRUE(player.SetMusic("night", "shore-ambient"));
  ASSERT_TRUE(player.SetDynamusic("night", "shore"));
  // The sectioned track replaces the plain one and takes over as the current key.
  EXPECT_EQ(player.CurrentKey(), "night.shore");
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_DOUBLE_EQ(player.AudioPlayer().Volume(), 0.5);
  player.SetDynamicSection("tense");
  // Mixing after the section change makes the voice run on with the new section, which must not
  // end it.
  MixSeconds(1);
  EXPECT_TRUE(player.IsPlaying());
}

}  // namespace

namespace {

// The real output (the dummy driver in tests) pulls on its own thread while
// the loop thread steps the player, changes tracks and sections and plays
// effects. No test mixing here, so the device keeps pulling.
TEST(MusicPlayerDevice, ThreadPlaysWhileLoopControls) {
  ASSERT_TRUE(game::resource::LoadAllMusics());
  game::settings::Current().MusicVolume = 10;
  MusicPlayer player;
  ASSERT_TRUE(player.SetMusic("night", "shore-ambient"));
  const char* sections[] = {"tense", "break", "default"};
  for (int tick = 0; tick < 30; ++tick) {
    ASSERT_TRUE(player.Update());
    if (tick == 10) {
      ASSERT_TRUE(player.SetDynamusic("night", "shore"));
    }
    // Sections change on each tick once the sectioned track has started: tick 11 asks for
    // "default", tick 12 for "tense" and tick 13 for "break".
    if (tick > 10) player.SetDynamicSection(sections[tick % 3]);
    if (tick == 20) player.Mute(5);
    // Gives the device thread time to pull sound between steps, about 0.3 seconds over the whole
    // loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(engine::audio::HasOutput());
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_TRUE(player.Close());
  // A fault on the output thread cannot be caught as an exception here, so it has to be asked for.
  EXPECT_FALSE(engine::TakeAudioFault().has_value());
}

}  // namespace
