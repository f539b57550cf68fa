/*
 * Plays one section of a track in a loop and changes section at a loop end. Read calls ReadOnce,
 * which delivers bytes up to the loop end, mixes in the sound that follows the loop once a loop
 * has been completed, and then seeks the source back to the start of the current or the newly
 * requested section. SetSection only leaves a name under next_mu_; the audio side collects it with
 * TakeNextSection, so the remaining state needs no lock as long as Read and Seek stay on one
 * thread.
 */
#include "game/util/dynamusic/dynamusic.hpp"

#include <algorithm>
#include <cstring>

#include "engine/fault.hpp"
#include "engine/log.hpp"

namespace game::util::dynamusic {

namespace {
constexpr std::size_t kAfterLoopBytes = engine::audio::kCrossFadeFrames * engine::audio::kBytesPerFrame;
}

Section NewSection(double bytes_per_second, double start, double end) {
  Section s;
  s.LoopStart = static_cast<std::int64_t>(start * bytes_per_second);
  s.LoopLength = static_cast<std::int64_t>((end - start) * bytes_per_second);
  // A frame is 4 bytes, two channels of 2. At 176400 bytes per second a start of 1.00001 s is byte
  // 176401, which becomes 176400; an offset inside a frame would mix up the channels.
  s.lstart = s.LoopStart / 4 * 4;
  s.llength = s.LoopLength / 4 * 4;
  return s;
}

Dynamusic::Dynamusic(Music src, std::map<std::string, Section> sections)
    : src_(std::move(src)), sections_(std::move(sections)) {
  if (!src_) engine::Fault("dynamusic: no track");
  auto it = sections_.find(currentSectionName_);
  // Current() looks the name up with at(), and Seek divides by llength, so the first section must
  // exist and have a positive length.
  if (it == sections_.end() || it->second.llength <= 0) engine::Fault("dynamusic: no default section");
}

std::shared_ptr<Dynamusic> NewDynamusic(Music src, std::map<std::string, Section> sections) {
  return std::make_shared<Dynamusic>(std::move(src), std::move(sections));
}

const Section& Dynamusic::Current() const { return sections_.at(currentSectionName_); }

void Dynamusic::SetSection(const std::string& name) {
  std::lock_guard lock(next_mu_);
  // An empty name withdraws a waiting request, since the reader takes empty to mean none.
  nextSectionName_ = name;
}

std::string Dynamusic::TakeNextSection() {
  std::lock_guard lock(next_mu_);
  std::string next;
  // The swap leaves the shared name empty, so a request is served once.
  next.swap(nextSectionName_);
  return next;
}

engine::Result<void> Dynamusic::EnsurePos() {
  // pos_ is -1 until the first Read or Seek, which adopts the position the source already has.
  while (pos_ == -1) {
    auto off = src_->Seek(0, engine::audio::Whence::Current);
    if (!off) return engine::Fail(off.error());
    if (*off >= Current().length()) {
      return engine::Fail(engine::Error("audio: stream position must be less than the specified length"));
    }
    pos_ = *off;
  }
  return {};
}

engine::Result<std::size_t> Dynamusic::Read(std::span<std::uint8_t> buf) {
  // A jump at the end of the track delivers nothing; the next try does.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto n = ReadOnce(buf);
    if (!n || *n > 0 || buf.empty()) return n;
  }
  return std::size_t{0};
}

engine::Result<std::size_t> Dynamusic::ReadOnce(std::span<std::uint8_t> b) {
  if (auto e = EnsurePos(); !e) return engine::Fail(e.error());
  const Section* s = &Current();

  // The held-back bytes lie just before pos_; the buffer ends at the loop end.
  const auto held = static_cast<std::int64_t>(extra_.size());
  // pos_ counts bytes taken from the source, including those held back, so start is the stream
  // position of b[0]. Cutting b at the loop end keeps the source read below from passing it.
  const std::int64_t start = pos_ - held;
  if (start + static_cast<std::int64_t>(b.size()) > s->length()) {
    b = b.first(static_cast<std::size_t>(std::max<std::int64_t>(0, s->length() - start)));
  }
  std::size_t n = std::min(extra_.size(), b.size());
  if (n > 0) std::memcpy(b.data(), extra_.data(), n);
  extra_.erase(extra_.begin(), extra_.begin() + static_cast<std::ptrdiff_t>(n));
  bool at_eof = false;
  if (n < b.size()) {
    auto r = src_->Read(b.subspan(n));
    if (!r) return engine::Fail(r.error());
    at_eof = *r == 0;
    n += *r;
    pos_ += static_cast<std::int64_t>(*r);
  }
  if (pos_ > s->length()) engine::Fault("dynamusic: read past the loop end");

  // Only whole 16-bit values leave the stream.
  if (n % bitDepthInBytes_ != 0) {
    // An odd count splits a 16-bit value. Its first byte waits in extra_ and leads the next
    // buffer: of 5 bytes, 4 go out and 1 stays.
    extra_.insert(extra_.begin(), b[n - 1]);
    --n;
  }
  if (blending_) engine::audio::CrossFade(b.first(n), start, s->lstart, afterLoop_);

  // Fetches the sound after the loop end once per section, for blending into later passes. These
  // reads move the source but not pos_, which is fine because the seek below runs in this same
  // call. An incomplete last frame is cut off: 4095 bytes become 4092.
  if (pos_ == s->length() && afterLoop_.empty()) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kAfterLoopBytes, s->llength));
    afterLoop_.resize(want);
    std::size_t got = 0;
    while (got < want) {
      auto r = src_->Read(std::span(afterLoop_).subspan(got));
      if (!r) return engine::Fail(r.error());
      if (*r == 0) break;
      got += *r;
    }
    afterLoop_.resize(got - got % bytesPerSample_);
  }
  if (pos_ == s->length() && !afterLoop_.empty()) blending_ = true;

  // A track that ends before the loop end also jumps back here.
  if (pos_ == s->length() || at_eof) {
    std::string next = TakeNextSection();
    if (!next.empty()) {
      auto it = sections_.find(next);
      if (it != sections_.end() && it->second.llength > 0) {
        currentSectionName_ = next;
        // Both buffers hold bytes of the section being left.
        extra_.clear();
        afterLoop_.clear();
      } else {
        engine::Logf("unknown music section: {}", next);
      }
    }
    s = &Current();
    auto r = src_->Seek(s->lstart, engine::audio::Whence::Start);
    if (!r) return engine::Fail(r.error());
    pos_ = s->lstart;
  }
  return n;
}

engine::Result<std::int64_t> Dynamusic::Seek(std::int64_t offset, engine::audio::Whence whence) {
  // The next bytes do not follow a loop end, so they play unmixed; afterLoop_ is kept, and
  // blending resumes after the next loop end.
  blending_ = false;
  if (auto e = EnsurePos(); !e) return engine::Fail(e.error());
  std::int64_t next = 0;
  switch (whence) {
    case engine::audio::Whence::Start: next = offset; break;
    case engine::audio::Whence::Current: next = pos_ + offset; break;
    case engine::audio::Whence::End:
      return engine::Fail(engine::Error("audio: only seeking from the start or from the current position is allowed"));
  }
  if (next < 0) return engine::Fail(engine::Error("audio: position must >= 0"));
  const Section& s = Current();
  // Positions up to the loop start stay as they are, so a lead-in can play; later ones wrap into
  // the loop. With lstart 400 and llength 1000, 1650 becomes 400 + 1250 % 1000 = 650.
  if (next > s.lstart) next = s.lstart + (next - s.lstart) % s.llength;
  auto r = src_->Seek(next, engine::audio::Whence::Start);
  if (!r) return engine::Fail(r.error());
  extra_.clear();
  pos_ = next;
  return next;
}

}  // namespace game::util::dynamusic
