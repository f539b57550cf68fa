// Audio output: one 44100 Hz stereo 16-bit device pulled by SDL's audio
// thread, mixing every playing player (summed, clipped). Players play a
// decoded sound from memory or a seekable stream; the loop thread controls
// them, the audio thread reads their streams.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/error.hpp"

namespace engine::audio {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;
inline constexpr int kBytesPerFrame = 4;  // two 16-bit values
// Frames blended after a jump from a loop end back to the loop start.
inline constexpr int kCrossFadeFrames = 256;

enum class Whence { Start, Current, End };

// 16-bit signed little-endian stereo PCM at 44100 Hz.
class Stream {
 public:
  virtual ~Stream() = default;
  // Fills up to buf.size() bytes and returns how many; 0 only at the end
  // (a looping stream never returns 0 while it has data to loop over).
  virtual Result<std::size_t> Read(std::span<std::uint8_t> buf) = 0;
  // Returns the new position in bytes.
  virtual Result<std::int64_t> Seek(std::int64_t offset, Whence whence) = 0;
  // Total bytes, or -1 when endless or unknown.
  virtual std::int64_t Length() const = 0;
};

using Pcm = std::shared_ptr<const std::vector<std::uint8_t>>;

// Reads decoded bytes from memory, shared, never copied.
std::shared_ptr<Stream> NewBytesStream(Pcm pcm);

// Plays src from the beginning and, from its loop end (intro + loop bytes) or
// the end of src, goes on at the loop start forever. Both lengths are rounded
// down to whole sample frames. After a jump made at the loop end, the first
// 256 frames fade in the loop-start audio over the audio that followed the
// loop end. A loop start at or past the end of src loops from the start
// instead (logged); a loop length of 0 or less loops at the end of src.
std::shared_ptr<Stream> NewInfiniteLoopWithIntro(std::shared_ptr<Stream> src, std::int64_t intro,
                                                 std::int64_t loop);

// Blends the bytes of buf, which hold the stream bytes from buf_pos on, with
// after_loop where they overlap [loop_start, loop_start + after_loop.size()):
// at frame f of F the value becomes v * f/F + a * (1 - f/F), so the blend moves
// from after_loop to the loop-start audio. Whole 16-bit values only.
void CrossFade(std::span<std::uint8_t> buf, std::int64_t buf_pos, std::int64_t loop_start,
               std::span<const std::uint8_t> after_loop);

namespace detail {
struct Voice;
}

// A handle to one voice of the mixer; copies share the voice. A default
// player is none. A voice keeps playing while the mixer holds it, also after
// every handle is gone; a finished voice is released by the mixer.
class Player {
 public:
  Player() = default;
  explicit Player(std::shared_ptr<detail::Voice> v) : v_(std::move(v)) {}

  explicit operator bool() const { return v_ != nullptr; }

  void Play();
  void Pause();
  // Playing and not yet at the end of its sound (as a hold's changes will
  // leave it, see HoldChanges).
  bool IsPlaying() const;
  // Whether the mixer plays it now, whatever a hold keeps back.
  bool IsSounding() const;
  // 0 to 1 (clamped).
  void SetVolume(double volume);
  double Volume() const;
  // Stops the voice and lets its stream go. Closing twice is harmless.
  Result<void> Close();
  bool IsClosed() const;

 private:
  std::shared_ptr<detail::Voice> v_;
};

// Holds back what the loop thread does to the players until ReleaseChanges:
// a player made meanwhile stays silent, and one made before sounds on as it
// was (its pause, play or close waits). Queries answer as if done. A volume
// is set at once (the music player sets its own every tick). Loop thread only.
void HoldChanges();
// Ends the hold: keep does what was held back, in effect at once; otherwise
// none of it was done: the players made meanwhile are closed.
void ReleaseChanges(bool keep);

// A paused player of the stream, volume 1.
Result<Player> NewPlayer(std::shared_ptr<Stream> stream);
// A paused player of a decoded sound in memory, volume 1.
Player NewPlayerFromBytes(Pcm pcm);

// Opens the output device once (idempotent). Without a device the run goes
// on silently: a quiet clock pulls the mixer in real time instead, so players
// still advance and finish. The failure is logged once.
void EnsureOutput();
bool HasOutput();  // EnsureOutput was called (with or without a device)
// Stops the output for good: once it returns, no mix runs again (the
// device's thread, or the clock that stands in for it, has ended).
void CloseOutput();

// Test hook: mixes the next frames into out (frames × 2 values) with the
// same mixer as the device. From the first call on, the device and the quiet
// clock stop pulling, so a test sees every frame. out may be null (frames
// are mixed and dropped).
void MixForTest(std::int16_t* out, int frames);

// Voices alive (held by the mixer or by a handle).
std::size_t LivePlayerCount();

// Ogg Vorbis from memory (bytes that outlive the result), as 16-bit stereo:
// the whole sound decoded at once, or a seekable stream decoded as read.
// Mono files are spread to both channels.
Result<std::vector<std::uint8_t>> DecodeVorbis(std::span<const std::uint8_t> data);
Result<std::shared_ptr<Stream>> OpenVorbisStream(std::span<const std::uint8_t> data);

}  // namespace engine::audio

namespace engine {

// A fault or exception raised on the audio thread, caught there; the first
// one waits here until the loop thread takes it.
std::optional<std::string> TakeAudioFault();

}  // namespace engine
