// The music list (which tracks exist and where each one loops) and the one
// background music player every scene starts, fades, stops and mutes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio.hpp"
#include "engine/error.hpp"
#include "game/tick/tick.hpp"
#include "game/util/csv.hpp"
#include "game/util/dynamusic/dynamusic.hpp"

namespace game::resource {

inline constexpr int FADEOUT_DURATION = 60;    // ticks of a fade-out
inline constexpr int MUTE_FADE_DURATION = 15;  // ticks of each ramp of a mute

// "<scene>.<id>".
using musicKey = std::string;
musicKey getMusicKey(const std::string& directory, const std::string& id);

struct MusicInfo {
  std::string Directory;  // the folder below musics/
  std::string ID;         // the file name less ".ogg"
  std::string Name;
  float LoopBeginsAt = 0;  // seconds, -1 when not given
  float LoopEndsAt = 0;

  bool operator==(const MusicInfo&) const = default;
};

// A record of data/musics.csv: scene, id, name, loop_begins_at, loop_ends_at.
// Fewer than five fields is a fault; a number that does not parse an error.
engine::Result<MusicInfo> parseMusicInfoFromRow(const util::Record& row);

// Reads data/musics.csv (header skipped) into a new table; the first failure
// comes back unchanged and leaves the old table in place.
engine::Result<void> LoadAllMusics();

// The list's record, or zeros.
MusicInfo Music(const musicKey& key);

// The decoded bytes where a listed loop starts and how long it is, before
// rounding to whole frames.
struct LoopBytes {
  std::int64_t intro = 0;
  std::int64_t loop = 0;
};
LoopBytes LoopBytesOf(const MusicInfo& info);

class MusicPlayer {
 public:
  // One tick: volume from the settings, mute ramps and the fade-out.
  engine::Result<void> Update();
  // Starts the track at once, startSeconds into it; the current key again
  // does nothing (also while it fades: the fade goes on).
  engine::Result<void> SetMusic(const std::string& directory, const std::string& id, double startSeconds = 0);
  // The same for the sectioned night music (night/shore only).
  engine::Result<void> SetDynamusic(const std::string& directory, const std::string& id);
  // Stops a playing track at once and forgets its key.
  engine::Result<void> Close();
  // Fades the track out over 60 ticks, then closes it and forgets its key.
  void FadeOut();
  // Ramps the music down, holds it silent and ramps it up again.
  void Mute(int ticks);
  // Stops the playing track where it is, or lets a held track go on from
  // there. Closing or changing the track ends the hold.
  void Hold(bool held);
  bool IsHeld() const { return held_; }
  // The hold the game uses, over a karaoke passage: a window over the day
  // stops the passage's section timer, so the song stops with it and the
  // lyrics come back on the beat however long the window stays. A day tells
  // the player every tick; any other window or passage lets the track go on.
  void HoldUnderWindow(bool karaokePassage, bool windowOver);
  // A change of scene lets a held track go: held under a window, it belongs
  // to that window's scene, and a slot loaded from there plays it on until
  // the next scene asks for its own.
  void SceneChanged();
  MusicInfo CurrentMusicInfo() const;
  bool IsPlaying() const;
  // Passes a section request to the sectioned music while it plays.
  void SetDynamicSection(const std::string& name);

  const musicKey& CurrentKey() const { return current_; }
  // Where the current track was started, in seconds.
  double StartedAt() const { return startedAt_; }
  const engine::audio::Player& AudioPlayer() const { return player_; }
  int MuteDuration() const { return muteDuration_; }

 private:
  engine::Result<void> CloseForChange();
  engine::Result<void> StartTrack(const std::string& directory, const std::string& id, double startSeconds);
  engine::Result<void> StartSectioned(const std::string& directory, const std::string& id);

  musicKey current_;
  double startedAt_ = 0;
  engine::audio::Player player_;
  std::shared_ptr<util::dynamusic::Dynamusic> dynamusic_;
  tick::State fadeTick_;
  tick::Tick muteTick_;
  int muteDuration_ = 0;
  bool held_ = false;
};

extern MusicPlayer CurrentMusicPlayer;

}  // namespace game::resource
