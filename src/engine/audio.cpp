/*
 * Plays 16-bit PCM by software mixing: a Player starts, pauses and closes a shared Voice, and the
 * mixer pulls bytes from the Stream of each sounding Voice, sums them as floats and writes clamped
 * samples. SDL's device callback drives the mixing, or a timed thread when no device opens. The
 * list lock and a voice's own lock are not held together, so a slow stream read does not block
 * Play. Between HoldChanges and ReleaseChanges, play, pause and close are only recorded, then
 * applied or dropped together. Exceptions met while mixing are stored, and TakeAudioFault hands
 * them over.
 */
#include "engine/audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include <thread>

#include "engine/fault.hpp"
#include "engine/log.hpp"

namespace engine::audio {

namespace {

std::atomic<std::size_t> g_live_voices{0};

// Samples are little-endian and read bytewise, so alignment and host order do not matter: 0x34
// 0x12 gives 0x1234, 0xff 0xff gives -1.
std::int16_t LoadSample(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
void StoreSample(std::uint8_t* p, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u & 0xff);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

class BytesStream : public Stream {
 public:
  explicit BytesStream(Pcm pcm) : pcm_(std::move(pcm)) {}

  Result<std::size_t> Read(std::span<std::uint8_t> buf) override {
    const auto& d = *pcm_;
    // A seek may have left pos_ past the end; without the first test the unsigned subtraction
    // would wrap to a huge count.
    std::size_t n = pos_ >= d.size() ? 0 : std::min(buf.size(), d.size() - pos_);
    if (n > 0) std::memcpy(buf.data(), d.data() + pos_, n);
    pos_ += n;
    return n;
  }

  Result<std::int64_t> Seek(std::int64_t offset, Whence whence) override {
    std::int64_t base = whence == Whence::Start ? 0 : whence == Whence::Current ? std::int64_t(pos_) : Length();
    std::int64_t p = base + offset;
    // Only negative positions are refused. One past the end is accepted, and the next Read returns
    // 0, which callers take as the end.
    if (p < 0) return Fail(Error("seek: negative position", ErrorKind::Invalid));
    pos_ = static_cast<std::size_t>(p);
    return p;
  }

  std::int64_t Length() const override { return static_cast<std::int64_t>(pcm_->size()); }

 private:
  Pcm pcm_;
  std::size_t pos_ = 0;
};

// Plays an intro once and then a section of the source forever, blending what follows the loop end
// into the head of each repeat to hide the seam.
class InfiniteLoop : public Stream {
 public:
  InfiniteLoop(std::shared_ptr<Stream> src, std::int64_t intro, std::int64_t loop) : src_(std::move(src)) {
    // Both bounds are rounded down to whole frames, so a jump cannot swap the channels. With
    // 4-byte frames, an intro of 10 bytes becomes 8.
    lstart_ = std::max<std::int64_t>(0, intro) / kBytesPerFrame * kBytesPerFrame;
    llength_ = loop / kBytesPerFrame * kBytesPerFrame;
    std::int64_t len = src_->Length();
    if (len >= 0 && lstart_ >= len) {
      Logf("loop start {} lies beyond the track's {} bytes: looping from the start", lstart_, len);
      lstart_ = 0;
    }
    // Without a positive loop length the end is out of reach, and the jump back happens when the
    // source runs dry.
    end_ = llength_ > 0 ? lstart_ + llength_ : std::numeric_limits<std::int64_t>::max();
  }

  Result<std::size_t> Read(std::span<std::uint8_t> buf) override {
    // Two tries: one jump back may be needed before any byte comes; an empty
    // loop after that is the end, never a spin.
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::size_t want = buf.size();
      // Stopping the read exactly at end_ is what makes the equality test below fire, and leaves
      // the source at the first byte after the loop for CaptureAfterLoop.
      if (pos_ + static_cast<std::int64_t>(want) > end_) want = static_cast<std::size_t>(end_ - pos_);
      if (want >= kBytesPerFrame) want -= want % kBytesPerFrame;
      auto r = src_->Read(buf.first(want));
      if (!r) return r;
      std::size_t n = *r;
      if (n > 0 && blending_) CrossFade(buf.first(n), pos_, lstart_, after_loop_);
      pos_ += static_cast<std::int64_t>(n);
      if (pos_ == end_) {
        // Capturing moves the source on, so it must come before the jump. Once filled, the tail is
        // reused on every later pass.
        if (after_loop_.empty()) {
          if (auto e = CaptureAfterLoop(); !e) return Fail(e.error());
        }
        blending_ = !after_loop_.empty();
        if (auto e = JumpToLoopStart(); !e) return Fail(e.error());
        if (n > 0) return n;
      } else if (n == 0) {
        // The track ended before the loop end: no blend for this jump.
        blending_ = false;
        if (auto e = JumpToLoopStart(); !e) return Fail(e.error());
      } else {
        return n;
      }
    }
    return std::size_t{0};
  }

  Result<std::int64_t> Seek(std::int64_t offset, Whence whence) override {
    // After a seek the head of the loop plays unblended until the next jump from the loop end.
    blending_ = false;
    std::int64_t p = whence == Whence::Start ? offset : whence == Whence::Current ? pos_ + offset : -1;
    if (whence == Whence::End) return Fail(Error("seek: an endless stream has no end", ErrorKind::Invalid));
    if (p < 0) return Fail(Error("seek: negative position", ErrorKind::Invalid));
    // Positions past the loop end fold back into it: with a start of 100 and a length of 40, 190
    // becomes 100 + 90 % 40 = 110. The length test also avoids a division by zero.
    if (p >= end_ && llength_ > 0) p = lstart_ + (p - lstart_) % llength_;
    auto r = src_->Seek(p, Whence::Start);
    if (!r) return r;
    pos_ = p;
    return p;
  }

  std::int64_t Length() const override { return -1; }

 private:
  Result<void> CaptureAfterLoop() {
    // The tail is never longer than the loop, so the blend ends within one pass.
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kCrossFadeFrames * kBytesPerFrame, llength_));
    after_loop_.resize(want);
    std::size_t got = 0;
    while (got < want) {
      auto r = src_->Read(std::span(after_loop_).subspan(got));
      if (!r) return Fail(r.error());
      if (*r == 0) break;
      got += *r;
    }
    // A short source gives a shorter tail; an odd last byte is dropped because samples take two.
    after_loop_.resize(got - got % 2);
    return {};
  }

  Result<void> JumpToLoopStart() {
    auto r = src_->Seek(lstart_, Whence::Start);
    if (!r) return Fail(r.error());
    // Moved only after the seek succeeded, so pos_ stays in step with the source.
    pos_ = lstart_;
    return {};
  }

  std::shared_ptr<Stream> src_;
  std::int64_t lstart_ = 0;
  std::int64_t llength_ = 0;
  std::int64_t end_ = 0;
  std::int64_t pos_ = 0;
  bool blending_ = false;
  std::vector<std::uint8_t> after_loop_;
};

}  // namespace

std::shared_ptr<Stream> NewBytesStream(Pcm pcm) { return std::make_shared<BytesStream>(std::move(pcm)); }

std::shared_ptr<Stream> NewInfiniteLoopWithIntro(std::shared_ptr<Stream> src, std::int64_t intro, std::int64_t loop) {
  return std::make_shared<InfiniteLoop>(std::move(src), intro, loop);
}

// Replaces the first after_loop.size() bytes of the loop with a linear fade from after_loop to the
// loop's own sound. Only the part of buf that overlaps this range changes, so a fade may span
// several reads.
void CrossFade(std::span<std::uint8_t> buf, std::int64_t buf_pos, std::int64_t loop_start,
               std::span<const std::uint8_t> after_loop) {
  const auto blend_len = static_cast<std::int64_t>(after_loop.size());
  const std::int64_t frames = blend_len / kBytesPerFrame;
  // Less than one frame leaves nothing to fade, and would divide by zero below.
  if (frames == 0) return;
  const auto n = static_cast<std::int64_t>(buf.size());
  if (buf_pos >= loop_start + blend_len || buf_pos + n <= loop_start) return;
  for (std::int64_t i = 0; i + 1 < n; i += 2) {
    std::int64_t p = buf_pos + i;
    if (p < loop_start || p >= loop_start + blend_len) continue;
    // Counted in frames, so all channels of a frame get the same rate. With 100 frames, frame 0 is
    // all after_loop and frame 25 mixes 0.25 of the loop with 0.75 of after_loop.
    std::int64_t f = (p - loop_start) / kBytesPerFrame;
    float rate = 1.0f - static_cast<float>(f) / static_cast<float>(frames);
    float v = LoadSample(&buf[static_cast<std::size_t>(i)]);
    float a = LoadSample(&after_loop[static_cast<std::size_t>(p - loop_start)]);
    StoreSample(&buf[static_cast<std::size_t>(i)], static_cast<std::int16_t>(v * (1 - rate) + a * rate));
  }
}

// ---------------------------------------------------------------- voices

namespace detail {
// State shared by Player handles and the mixer's list, so it lives until both let go. It cannot be
// copied, which keeps the live count exact.
struct Voice {
  Voice() { ++g_live_voices; }
  ~Voice() { --g_live_voices; }
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  bool Sounding() const { return playing.load() && !finished.load() && !closed.load(); }

  std::mutex mu;                   // guards stream while the mixer reads it
  std::shared_ptr<Stream> stream;  // null once closed
  std::atomic<bool> playing{false};
  // Set by the mixer when the stream ends or fails; nothing clears it, so a finished voice cannot
  // be played again.
  std::atomic<bool> finished{false};
  std::atomic<bool> closed{false};
  std::atomic<float> volume{1.0f};
  bool in_mix = false;  // guarded by the mixer's list lock

  // Loop thread only: what a hold keeps back (HoldChanges).
  struct Intent {
    bool playing = false;
    bool closed = false;
  };
  std::optional<Intent> held;
  bool made_in_hold = false;
};
}  // namespace detail

namespace {

struct Mixer {
  std::mutex list_mu;
  std::vector<std::shared_ptr<detail::Voice>> active;

  std::mutex mix_mu;  // one mix at a time (device, quiet clock or test)
  std::vector<float> acc;
  std::vector<std::uint8_t> scratch;

  // Once set it stays set: the device then gets silence and the quiet clock stops mixing, leaving
  // the streams to MixForTest.
  std::atomic<bool> test_mode{false};
  std::once_flag open_once;
  std::atomic<bool> opened{false};
  SDL_AudioDeviceID device = 0;
  std::thread quiet_clock;
  std::atomic<bool> closing{false};

  std::mutex fault_mu;
  std::optional<std::string> fault;
};

// Never destroyed: the audio thread may still run while the process exits.
Mixer& M() {
  static Mixer* m = new Mixer;
  return *m;
}

void StoreFault(const std::string& message) {
  Mixer& m = M();
  std::lock_guard lock(m.fault_mu);
  // The first fault is kept until it is taken; later ones are dropped.
  if (!m.fault) m.fault = message;
}

// Holds the voice's lock for the whole read, so Close waits before taking the stream away. Bytes
// got before an end or failure are still mixed, and the rest of the block stays silent for this
// voice.
void ReadVoice(detail::Voice& v, std::size_t need, std::vector<std::uint8_t>& scratch, std::vector<float>& acc) {
  std::lock_guard lock(v.mu);
  if (!v.stream) return;
  std::size_t got = 0;
  while (got < need) {
    auto r = v.stream->Read(std::span(scratch).subspan(got, need - got));
    if (!r) {
      Logf("audio stream failed: {}", r.error().Message());
      v.finished = true;
      break;
    }
    if (*r == 0) {
      v.finished = true;
      break;
    }
    got += *r;
  }
  float vol = v.volume.load();
  std::size_t values = got / 2;
  for (std::size_t i = 0; i < values; ++i) acc[i] += static_cast<float>(LoadSample(&scratch[2 * i])) * vol;
}

void Mix(std::int16_t* out, int frames) {
  Mixer& m = M();
  std::lock_guard mix_lock(m.mix_mu);
  std::vector<std::shared_ptr<detail::Voice>> voices;
  {
    std::lock_guard lock(m.list_mu);
    // Working on a copy keeps the list lock free while streams are read, and keeps each voice
    // alive until the mix is done.
    voices = m.active;
  }
  const std::size_t values = static_cast<std::size_t>(frames) * kChannels;
  m.acc.assign(values, 0.0f);
  m.scratch.resize(values * 2);
  for (auto& v : voices) {
    if (!v->Sounding()) continue;
    try {
      ReadVoice(*v, values * 2, m.scratch, m.acc);
    } catch (const std::exception& e) {
      StoreFault(fmt::format("audio thread: {}", e.what()));
      // A throwing stream ends only its own voice; the others are still mixed.
      v->finished = true;
    } catch (...) {
      StoreFault("audio thread: unknown exception");
      v->finished = true;
    }
  }
  if (out != nullptr) {
    for (std::size_t i = 0; i < values; ++i) {
      // Clamped after summing, so 30000 + 10000 gives 32767 instead of wrapping to a negative
      // sample.
      float s = std::clamp(m.acc[i], -32768.0f, 32767.0f);
      out[i] = static_cast<std::int16_t>(std::lrint(s));
    }
  }
  std::lock_guard lock(m.list_mu);
  // Paused, finished and closed voices leave the list here. Clearing in_mix lets a later Play add
  // a paused one again.
  std::erase_if(m.active, [](const std::shared_ptr<detail::Voice>& v) {
    if (v->Sounding()) return false;
    v->in_mix = false;
    return true;
  });
}

// No exception may pass into SDL's C callback or escape the clock thread, so a failed mix becomes
// a stored fault and a silent block.
void SafeMix(std::int16_t* out, int frames) {
  try {
    Mix(out, frames);
  } catch (const std::exception& e) {
    StoreFault(fmt::format("audio thread: {}", e.what()));
    if (out != nullptr) std::memset(out, 0, static_cast<std::size_t>(frames) * kBytesPerFrame);
  } catch (...) {
    StoreFault("audio thread: unknown exception");
    if (out != nullptr) std::memset(out, 0, static_cast<std::size_t>(frames) * kBytesPerFrame);
  }
}

void DeviceCallback(void*, Uint8* stream, int len) {
  if (M().test_mode.load()) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  SafeMix(reinterpret_cast<std::int16_t*>(stream), len / kBytesPerFrame);
}

// Without a device, players still advance in real time so sounds finish.
void QuietClock() {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  double owed = 0;
  while (!M().closing.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto now = clock::now();
    owed += std::chrono::duration<double>(now - last).count() * kSampleRate;
    last = now;
    // At most a tenth of a second is mixed per round; any remainder stays owed. At 44100 Hz, 10.01
    // ms owes 441.441 frames: 441 are mixed and 0.441 carries over, so the clock does not drift.
    int frames = static_cast<int>(std::min(owed, double(kSampleRate) / 10));
    owed -= frames;
    if (frames > 0 && !M().test_mode.load()) SafeMix(nullptr, frames);
  }
}

void OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = DeviceCallback;
    SDL_AudioSpec have{};
    // Allowing no changes makes SDL convert to the hardware's format itself, so the callback can
    // rely on the format asked for.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev != 0) {
      M().device = dev;
      // SDL opens devices paused; the callback does not run before this.
      SDL_PauseAudioDevice(dev, 0);
      return;
    }
  }
  Logf("audio device unavailable: {}", SDL_GetError());
  M().quiet_clock = std::thread(QuietClock);
}

}  // namespace

// ---------------------------------------------------------------- holds

namespace {

// Loop thread only.
struct ChangeHold {
  bool on = false;
  std::vector<std::shared_ptr<detail::Voice>> touched;  // with what is held back
};
ChangeHold& TheHold() {
  static ChangeHold h;
  return h;
}

// While a hold is on, the voice's intent, from its state when first touched.
detail::Voice::Intent* Held(const std::shared_ptr<detail::Voice>& v) {
  ChangeHold& h = TheHold();
  if (!h.on || !v) return nullptr;
  if (!v->held) {
    // Only the first touch copies the real state and lists the voice; later calls edit the same
    // intent.
    v->held = detail::Voice::Intent{v->playing.load(), v->closed.load()};
    h.touched.push_back(v);
  }
  return &*v->held;
}

}  // namespace

// The mixer keeps playing voices as they were. Volume changes are not held back.
void HoldChanges() { TheHold().on = true; }

// With keep, each touched voice gets its last recorded intent, so a pause followed by a play
// leaves a sounding voice uninterrupted. Without it, existing voices stay as they are and those
// made during the hold are closed.
void ReleaseChanges(bool keep) {
  ChangeHold& h = TheHold();
  // Must be cleared first, or the calls below would be recorded again instead of taking effect.
  h.on = false;
  for (auto& v : std::exchange(h.touched, {})) {
    const detail::Voice::Intent intent = *v->held;
    v->held.reset();
    Player p(v);
    if (!keep) {
      if (v->made_in_hold) (void)p.Close();
    } else if (intent.closed) {
      (void)p.Close();
    } else if (intent.playing) {
      p.Play();
    } else {
      p.Pause();
    }
    v->made_in_hold = false;
  }
}

// ---------------------------------------------------------------- players

void Player::Play() {
  if (!v_ || v_->closed.load() || v_->finished.load()) return;
  if (auto* held = Held(v_)) {
    if (!held->closed) held->playing = true;
    return;
  }
  // Set before taking the list lock: the mixer's sweep then either sees the voice sounding and
  // keeps it, or has already removed it and the test below adds it back.
  v_->playing = true;
  Mixer& m = M();
  std::lock_guard lock(m.list_mu);
  if (!v_->in_mix) {
    v_->in_mix = true;
    m.active.push_back(v_);
  }
}

void Player::Pause() {
  if (auto* held = Held(v_)) {
    held->playing = false;
    return;
  }
  // The voice is no longer read, so its stream keeps its position for the next Play.
  if (v_) v_->playing = false;
}

bool Player::IsSounding() const { return v_ && v_->Sounding(); }

// Answers with the recorded intent during a hold, while IsSounding tells what the mixer really
// does.
bool Player::IsPlaying() const {
  if (v_ && v_->held) return v_->held->playing && !v_->held->closed && !v_->finished.load();
  return IsSounding();
}

void Player::SetVolume(double volume) {
  if (v_) v_->volume = static_cast<float>(std::clamp(volume, 0.0, 1.0));
}

double Player::Volume() const { return v_ ? v_->volume.load() : 0.0; }

Result<void> Player::Close() {
  if (!v_) return {};
  if (auto* held = Held(v_)) {
    held->closed = true;
    held->playing = false;
    // One made in the hold never sounded: it goes at once.
    if (!v_->made_in_hold) return {};
  }
  v_->closed = true;
  v_->playing = false;
  // Declared outside the lock's scope, so a stream whose last owner this is gets destroyed after
  // the lock is released.
  std::shared_ptr<Stream> gone;
  {
    std::lock_guard lock(v_->mu);
    gone.swap(v_->stream);
  }
  return {};
}

bool Player::IsClosed() const { return !v_ || v_->closed.load() || (v_->held && v_->held->closed); }

namespace {

Player Made(std::shared_ptr<Stream> stream) {
  auto v = std::make_shared<detail::Voice>();
  v->stream = std::move(stream);
  if (TheHold().on) {
    v->made_in_hold = true;
    // Lists the voice as touched, so ReleaseChanges finds it even if it is never played.
    Held(v);
  }
  return Player(std::move(v));
}

}  // namespace

Result<Player> NewPlayer(std::shared_ptr<Stream> stream) {
  if (!stream) return Fail(Error("audio: no stream to play", ErrorKind::Invalid));
  return Made(std::move(stream));
}

Player NewPlayerFromBytes(Pcm pcm) {
  // Null data becomes an empty stream, which finishes at its first read.
  if (!pcm) pcm = std::make_shared<const std::vector<std::uint8_t>>();
  return Made(NewBytesStream(std::move(pcm)));
}

void EnsureOutput() {
  Mixer& m = M();
  std::call_once(m.open_once, [&m] {
    OpenDevice();
    // True even when no device opened, since the quiet clock then stands in.
    m.opened = true;
  });
}

bool HasOutput() { return M().opened.load(); }

void CloseOutput() {
  Mixer& m = M();
  // Opening later is refused: the once flag is spent either way.
  std::call_once(m.open_once, [] {});
  // Must be set before the join below, or the clock thread would never leave its loop.
  m.closing = true;
  if (m.device != 0) {
    // Returns once the device's thread has left the callback and ended.
    SDL_CloseAudioDevice(m.device);
    m.device = 0;
  }
  if (m.quiet_clock.joinable()) m.quiet_clock.join();
  m.opened = false;
}

// Runs the same mixing path as the device, on the caller's thread. A count of zero or less only
// switches to test mode.
void MixForTest(std::int16_t* out, int frames) {
  M().test_mode = true;
  if (frames > 0) SafeMix(out, frames);
}

std::size_t LivePlayerCount() { return g_live_voices.load(); }

}  // namespace engine::audio

namespace engine {

std::optional<std::string> TakeAudioFault() {
  auto& m = audio::M();
  std::lock_guard lock(m.fault_mu);
  std::optional<std::string> f;
  // Swapping empties the slot, so a fault is reported once and the next can be stored.
  f.swap(m.fault);
  return f;
}

}  // namespace engine
