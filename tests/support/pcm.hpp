// Small PCM fixtures for audio tests: every frame tells which frame of the
// source it is, so a test can see where a loop jumped.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio.hpp"

namespace testsupport {

struct Frame {
  std::int16_t l = 0, r = 0;
  bool operator==(const Frame&) const = default;
};

// Frame f of an index source: left = low 16 bits of f, right = high 16 bits.
inline Frame IndexFrame(std::int64_t f) {
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(f & 0xffff)),
          static_cast<std::int16_t>(static_cast<std::uint16_t>((f >> 16) & 0xffff))};
}

inline std::int64_t FrameIndex(Frame fr) {
  return std::int64_t(static_cast<std::uint16_t>(fr.l)) | (std::int64_t(static_cast<std::uint16_t>(fr.r)) << 16);
}

inline Frame FrameOf(std::span<const std::uint8_t> bytes, std::size_t i) {
  Frame fr;
  std::memcpy(&fr.l, &bytes[4 * i], 2);
  std::memcpy(&fr.r, &bytes[4 * i + 2], 2);
  return fr;
}

inline Frame FrameOf(std::span<const std::int16_t> values, std::size_t i) { return {values[2 * i], values[2 * i + 1]}; }

// Decoded bytes of frames 0..frames-1 of an index source.
inline engine::audio::Pcm IndexPcm(std::int64_t frames) {
  auto v = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(frames) * 4);
  for (std::int64_t f = 0; f < frames; ++f) {
    Frame fr = IndexFrame(f);
    std::memcpy(v->data() + 4 * f, &fr.l, 2);
    std::memcpy(v->data() + 4 * f + 2, &fr.r, 2);
  }
  return v;
}

// An index source of any length computed as read, for tracks too long to
// keep in memory.
class IndexStream : public engine::audio::Stream {
 public:
  explicit IndexStream(std::int64_t bytes) : length_(bytes) {}

  engine::Result<std::size_t> Read(std::span<std::uint8_t> buf) override {
    std::size_t n = 0;
    while (n < buf.size() && pos_ < length_) {
      Frame fr = IndexFrame(pos_ / 4);
      std::uint8_t b[4];
      std::memcpy(b, &fr.l, 2);
      std::memcpy(b + 2, &fr.r, 2);
      buf[n++] = b[pos_ % 4];
      ++pos_;
    }
    return n;
  }

  engine::Result<std::int64_t> Seek(std::int64_t offset, engine::audio::Whence whence) override {
    std::int64_t base = whence == engine::audio::Whence::Start ? 0
                        : whence == engine::audio::Whence::Current ? pos_
                                                                   : length_;
    pos_ = base + offset;
    return pos_;
  }

  std::int64_t Length() const override { return length_; }

 private:
  std::int64_t length_;
  std::int64_t pos_ = 0;
};

// The blend of a loop-start value v with an after-loop value a at frame f of
// the cross-fade.
inline std::int16_t Blend(std::int16_t v, std::int16_t a, std::int64_t f) {
  float rate = 1.0f - float(f) / float(engine::audio::kCrossFadeFrames);
  return static_cast<std::int16_t>(float(v) * (1 - rate) + float(a) * rate);
}

inline Frame BlendFrame(Frame v, Frame a, std::int64_t f) { return {Blend(v.l, a.l, f), Blend(v.r, a.r, f)}; }

}  // namespace testsupport
