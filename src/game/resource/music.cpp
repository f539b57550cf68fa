/*
 * Holds the table of tracks and their loop times, and the player that turns a request into a
 * running stream. SetMusic and SetDynamusic close the old track and start the new one; FadeOut and
 * Mute only record a request, which Update carries out tick by tick through the volume. The key in
 * current_ decides whether a request is for the track already chosen, so the paths that end a
 * track for good clear it. LoadAllMusics must have run before a track starts, or it is treated as
 * unlisted and does not loop.
 */
#include "game/resource/music.hpp"

#include <charconv>
#include <cmath>
#include <map>

#include "engine/fault.hpp"
#include "engine/log.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/music.hpp"

namespace game::resource {

namespace {

std::map<musicKey, MusicInfo> allMusics;

// An empty field gives -1, meaning no time. The number must fill the whole field: "12.5" parses,
// while "12.5s" is a syntax error.
engine::Result<float> ParseSeconds(const std::string& field) {
  if (field.empty()) return -1.0f;
  float v = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (ec == std::errc::result_out_of_range) {
    return engine::Fail(engine::Errorf("strconv.ParseFloat: parsing \"{}\": value out of range", field));
  }
  if (ec != std::errc() || end != field.data() + field.size()) {
    return engine::Fail(engine::Errorf("strconv.ParseFloat: parsing \"{}\": invalid syntax", field));
  }
  return v;
}

// A setting of 10 gives 0.5 and 6 gives 0.3, so music never exceeds half volume within a 0 to 10
// setting.
double MusicVolume() { return settings::Current().MusicVolume / 10.0 * 0.5; }

}  // namespace

MusicPlayer CurrentMusicPlayer;

musicKey getMusicKey(const std::string& directory, const std::string& id) { return directory + "." + id; }

engine::Result<MusicInfo> parseMusicInfoFromRow(const util::Record& row) {
  if (row.size() < 5) {
    engine::Fault("index out of range [" + std::to_string(row.size()) + "] with length " +
                  std::to_string(row.size()));
  }
  auto begins = ParseSeconds(row[3]);
  if (!begins) return engine::Fail(begins.error());
  auto ends = ParseSeconds(row[4]);
  if (!ends) return engine::Fail(ends.error());
  return MusicInfo{row[0], row[1], row[2], *begins, *ends};
}

engine::Result<void> LoadAllMusics() {
  auto opened = util::OpenDataCSV("musics.csv", true);
  if (!opened) return engine::Fail(opened.error());
  if (opened->has_header_error) return engine::Fail(opened->header_error);
  auto rows = opened->reader.ReadAll();
  if (!rows) return engine::Fail(rows.error());
  std::map<musicKey, MusicInfo> table;
  for (const auto& row : *rows) {
    auto info = parseMusicInfoFromRow(row);
    if (!info) return engine::Fail(info.error());
    // A later row with the same directory and ID replaces the earlier one.
    table[getMusicKey(info->Directory, info->ID)] = *info;
  }
  allMusics = std::move(table);
  return {};
}

// An unknown key gives a LoopEndsAt of 0, which StartTrack takes as a track without a loop.
MusicInfo Music(const musicKey& key) {
  auto it = allMusics.find(key);
  return it == allMusics.end() ? MusicInfo{} : it->second;
}

// The loop is a length, not an end position: times of 10 and 30 seconds give 10 seconds' worth of
// intro bytes and 20 of loop.
LoopBytes LoopBytesOf(const MusicInfo& info) {
  // 32-bit products, as the list's times are 32-bit.
  const float bytes_per_second = float(engine::audio::kSampleRate * engine::audio::kBytesPerFrame);
  auto intro = static_cast<std::int64_t>(bytes_per_second * info.LoopBeginsAt);
  auto end = static_cast<std::int64_t>(bytes_per_second * info.LoopEndsAt);
  return {intro, end - intro};
}

// ---------------------------------------------------------------- player

engine::Result<void> MusicPlayer::Update() {
  util::debugprint::Add(current_, fadeTick_.GetState(), fadeTick_.Elapsed());
  // Comes before the player check, so it runs on every tick, even with no track.
  engine::audio::EnsureOutput();
  if (!player_) return {};
  double volume = MusicVolume();

  // A mute of 60 falls during counts 1 to 14, is silent from 15 to 44, rises from 45 to 59 and
  // ends at 60. Mutes and fades go on counting while the track is held, since held_ is not looked
  // at here.
  if (muteDuration_ > 0) {
    muteTick_.Advance(1);
    const std::int64_t n = muteTick_.Elapsed();
    const std::int64_t d = muteDuration_;
    if (n >= d) {
      muteDuration_ = 0;
      muteTick_.Reset();
    } else {
      // Both ramps apply where a short mute lets them overlap.
      if (n < MUTE_FADE_DURATION) volume *= 1.0 - double(n) / MUTE_FADE_DURATION;
      if (n >= MUTE_FADE_DURATION && n <= d - MUTE_FADE_DURATION - 1) volume = 0;
      // In a mute of 20 the ramps overlap: at count 10 each gives 1/3, so the volume drops to 1/9.
      if (n >= d - MUTE_FADE_DURATION) volume *= double(n - (d - MUTE_FADE_DURATION)) / MUTE_FADE_DURATION;
    }
  }

  const bool fading = fadeTick_.GetState() == "out";
  const std::int64_t c = fadeTick_.Elapsed();
  if (fading && c < FADEOUT_DURATION) volume *= 1.0 - double(c) / FADEOUT_DURATION;

  player_.SetVolume(volume);

  // The count advances after the volume is set, so a fade counted from 0 runs from full volume
  // down to 1/60 before the track is closed at 60.
  if (fading) {
    fadeTick_.Advance(1);
    if (fadeTick_.Elapsed() == FADEOUT_DURATION) {
      if (auto r = player_.Close(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to close player"));
      // The track is gone: asking for it again must start it, not find it current.
      current_.clear();
      held_ = false;
    }
  }
  return {};
}

// Ends the hold and any running fade; a fade left in state "out" would go on to silence and close
// the next track. current_ stays as it is, for the start methods to set.
engine::Result<void> MusicPlayer::CloseForChange() {
  if (player_) {
    if (auto r = player_.Close(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to close player"));
  }
  held_ = false;
  fadeTick_.Change("");
  return {};
}

engine::Result<void> MusicPlayer::SetMusic(const std::string& directory, const std::string& id, double startSeconds) {
  if (getMusicKey(directory, id) == current_) return {};
  if (auto r = CloseForChange(); !r) return r;
  // Without this, SetDynamicSection would still reach the sections of the previous track.
  dynamusic_.reset();
  if (auto r = StartTrack(directory, id, startSeconds); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to play new music"));
  return {};
}

engine::Result<void> MusicPlayer::SetDynamusic(const std::string& directory, const std::string& id) {
  if (getMusicKey(directory, id) == current_) return {};
  if (auto r = CloseForChange(); !r) return r;
  if (auto r = StartSectioned(directory, id); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to play new music"));
  }
  return {};
}

engine::Result<void> MusicPlayer::StartTrack(const std::string& directory, const std::string& id, double startSeconds) {
  current_ = getMusicKey(directory, id);
  startedAt_ = 0;
  auto stream = util::LoadStreamFromOGG(directory, id);
  if (!stream) return engine::Fail(stream.error());
  util::Music music = *stream;
  MusicInfo info = Music(current_);
  // Skips unlisted tracks, with 0, and those with an empty end field, with -1; they play as
  // decoded.
  if (info.LoopEndsAt > 0) {
    LoopBytes b = LoopBytesOf(info);
    music = engine::audio::NewInfiniteLoopWithIntro(music, b.intro, b.loop);
  }
  if (startSeconds > 0) {
    // Rounds to a whole frame before converting to bytes, so the seek cannot land inside a frame.
    const auto frame = static_cast<std::int64_t>(std::llround(startSeconds * engine::audio::kSampleRate));
    const std::int64_t length = music->Length();
    // A negative length skips this comparison and goes straight to the seek. A start that is too
    // late or a failed seek is only logged: the track still plays and startedAt_ stays 0.
    if (length >= 0 && frame * engine::audio::kBytesPerFrame >= length) {
      engine::Logf("music {} is shorter than {:.2f} s; it starts from the beginning", current_, startSeconds);
    } else if (auto r = music->Seek(frame * engine::audio::kBytesPerFrame, engine::audio::Whence::Start); !r) {
      engine::Logf("failed to start music {} at {:.2f} s: {}", current_, startSeconds, r.error().Message());
    } else {
      startedAt_ = startSeconds;
    }
  }
  auto p = engine::audio::NewPlayer(music);
  if (!p) return engine::Fail(p.error());
  player_ = *p;
  // Set before Play so that the first sound already has the chosen volume; Update adjusts it only
  // from the next tick.
  player_.SetVolume(MusicVolume());
  player_.Play();
  return {};
}

engine::Result<void> MusicPlayer::StartSectioned(const std::string& directory, const std::string& id) {
  // The section times below are seconds within this one track, so no other can be accepted.
  if (directory != "night" || id != "shore") {
    return engine::Fail(engine::Errorf("unsupported music: {}/{}", directory, id));
  }
  current_ = getMusicKey(directory, id);
  startedAt_ = 0;
  auto stream = util::LoadStreamFromOGG(directory, id);
  if (!stream) return engine::Fail(stream.error());
  const double bps = double(engine::audio::kSampleRate * engine::audio::kBytesPerFrame);
  std::map<std::string, util::dynamusic::Section> sections{
      {"default", util::dynamusic::NewSection(bps, 89.343, 117.372)},
      {"tense", util::dynamusic::NewSection(bps, 117.372, 173.431)},
      {"break", util::dynamusic::NewSection(bps, 173.471, 229.489)},
  };
  // The player reads from this same object, which is kept so that SetDynamicSection can switch
  // sections during play.
  dynamusic_ = util::dynamusic::NewDynamusic(*stream, std::move(sections));
  auto p = engine::audio::NewPlayer(dynamusic_);
  if (!p) return engine::Fail(engine::Wrapf(p.error(), "failed to create player"));
  player_ = *p;
  player_.SetVolume(MusicVolume());
  player_.Play();
  return {};
}

// A track that is neither playing nor held is left alone and keeps its key.
engine::Result<void> MusicPlayer::Close() {
  // A held track counts as playing: the scene that held it may be gone.
  if (player_ && (player_.IsPlaying() || held_)) {
    if (auto r = player_.Close(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to close player"));
    current_.clear();
    held_ = false;
  }
  return {};
}

void MusicPlayer::FadeOut() {
  if (player_) fadeTick_.Change("out");
}

// Sets only the length; the count belongs to Update, so a call during a running mute does not
// restart it.
void MusicPlayer::Mute(int ticks) {
  if (player_) muteDuration_ = ticks;
}

// Returning on an unchanged state lets callers repeat the request every tick. Only a playing track
// can be held, so releasing never starts one that had already stopped by itself.
void MusicPlayer::Hold(bool held) {
  if (held == held_) return;
  if (held) {
    if (!player_.IsPlaying()) return;
    player_.Pause();
  } else {
    player_.Play();
  }
  held_ = held;
}

// Either condition turning false releases the track.
void MusicPlayer::HoldUnderWindow(bool karaokePassage, bool windowOver) { Hold(karaokePassage && windowOver); }

void MusicPlayer::SceneChanged() { Hold(false); }

MusicInfo MusicPlayer::CurrentMusicInfo() const { return player_ ? Music(current_) : MusicInfo{}; }

// False for a held track, which is paused; Close therefore checks held_ as well.
bool MusicPlayer::IsPlaying() const { return player_ && player_.IsPlaying(); }

// Does nothing for a track started by SetMusic, which clears dynamusic_.
void MusicPlayer::SetDynamicSection(const std::string& name) {
  if (player_ && dynamusic_) dynamusic_->SetSection(name);
}

}  // namespace game::resource
