// Ogg Vorbis decoding from memory with libvorbisfile, to 16-bit stereo.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "engine/audio.hpp"

namespace engine::audio {

namespace {

// A read cursor over the caller's bytes. It copies nothing, so those bytes must stay in place as
// long as the stream is in use. pos runs from 0 to data.size() inclusive.
struct MemorySource {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
};

// Works like fread: the result counts whole items, not bytes. With 10 bytes left and items of 4 it
// copies 8, returns 2 and leaves the last 2 unread.
std::size_t ReadCb(void* ptr, std::size_t size, std::size_t nmemb, void* ds) {
  auto* s = static_cast<MemorySource*>(ds);
  if (size == 0) return 0;
  std::size_t left = s->pos >= s->data.size() ? 0 : s->data.size() - s->pos;
  std::size_t n = std::min(nmemb, left / size);
  if (n > 0) std::memcpy(ptr, s->data.data() + s->pos, n * size);
  s->pos += n * size;
  return n;
}

// Seeking exactly to the end is allowed, as libvorbisfile does so to learn the size through
// TellCb. A target outside the data returns -1 and leaves pos as it was.
int SeekCb(void* ds, ogg_int64_t offset, int whence) {
  auto* s = static_cast<MemorySource*>(ds);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(s->pos) : ogg_int64_t(s->data.size());
  ogg_int64_t p = base + offset;
  if (p < 0 || p > ogg_int64_t(s->data.size())) return -1;
  s->pos = static_cast<std::size_t>(p);
  return 0;
}

long TellCb(void* ds) { return static_cast<long>(static_cast<MemorySource*>(ds)->pos); }

std::string VorbisMessage(long code) {
  switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not a vorbis stream";
    case OV_EVERSION: return "vorbis version mismatch";
    case OV_EBADHEADER: return "invalid vorbis header";
    case OV_EFAULT: return "internal decoder fault";
    case OV_EINVAL: return "invalid argument";
    case OV_ENOSEEK: return "stream not seekable";
    case OV_EBADLINK: return "invalid stream section";
    default: return fmt::format("error {}", code);
  }
}

// Serves the decoded sound as a byte stream: Decode fills pend_, Read copies out of it, and pos_
// counts bytes of that output, not of the Ogg data. Open must succeed before Read or Seek is
// called.
class VorbisStream : public Stream {
 public:
  explicit VorbisStream(std::span<const std::uint8_t> data) { src_.data = data; }
  ~VorbisStream() override {
    if (open_) ov_clear(&vf_);
  }
  // vf_ points at src_ and owns decoder memory, so a copy would read through the other object's
  // source and free that memory twice.
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  Result<void> Open() {
    // There is no close callback because the bytes belong to the caller.
    ov_callbacks cb{ReadCb, SeekCb, nullptr, TellCb};
    int rc = ov_open_callbacks(&src_, &vf_, nullptr, 0, cb);
    if (rc != 0) return Fail(Errorf("vorbis: {}", VorbisMessage(rc)));
    open_ = true;
    ogg_int64_t total = ov_pcm_total(&vf_, -1);
    // The total counts sample frames whatever the channel count, so mono input also gets its
    // stereo output length. -1 stands for an unknown length.
    length_ = total < 0 ? -1 : total * kBytesPerFrame;
    return {};
  }

  Result<std::size_t> Read(std::span<std::uint8_t> buf) override {
    std::size_t out = 0;
    // Keeps decoding until buf is full, so a short count means the end of the stream and 0 for a
    // non-empty buf means nothing is left.
    while (out < buf.size()) {
      if (pend_off_ >= pend_.size()) {
        auto r = Decode();
        if (!r) return Fail(r.error());
        if (!*r) break;
        continue;
      }
      std::size_t n = std::min(buf.size() - out, pend_.size() - pend_off_);
      std::memcpy(buf.data() + out, pend_.data() + pend_off_, n);
      pend_off_ += n;
      out += n;
    }
    pos_ += static_cast<std::int64_t>(out);
    return out;
  }

  Result<std::int64_t> Seek(std::int64_t offset, Whence whence) override {
    std::int64_t base = whence == Whence::Start ? 0 : whence == Whence::Current ? pos_ : length_;
    if (whence == Whence::End && length_ < 0) return Fail(Error("vorbis: stream length unknown", ErrorKind::Invalid));
    std::int64_t p = base + offset;
    if (p < 0) return Fail(Error("vorbis: negative seek position", ErrorKind::Invalid));
    if (p == pos_) return p;
    if (length_ >= 0) p = std::min(p, length_);
    pend_.clear();
    pend_off_ = 0;
    // At the end the decoder stays where it is; at_end_ alone makes Read return 0 until a later
    // seek clears it.
    if (length_ >= 0 && p >= length_) {
      at_end_ = true;
    } else {
      // The decoder seeks to whole frames, so the remaining bytes are left to skip_. At four bytes
      // a frame, p = 4098 seeks to frame 1024 and drops the first 2 bytes of the next block.
      int rc = ov_pcm_seek(&vf_, p / kBytesPerFrame);
      if (rc != 0) return Fail(Errorf("vorbis: seek failed: {}", VorbisMessage(rc)));
      at_end_ = false;
      skip_ = static_cast<std::size_t>(p % kBytesPerFrame);
    }
    pos_ = p;
    return p;
  }

  std::int64_t Length() const override { return length_; }

 private:
  // Decodes the next packet into pend_ (as stereo); false at the end.
  Result<bool> Decode() {
    if (at_end_) return false;
    for (;;) {
      int bitstream = 0;
      long n = ov_read(&vf_, reinterpret_cast<char*>(raw_), sizeof raw_, 0, 2, 1, &bitstream);
      if (n == OV_HOLE) continue;  // a gap in the data: decoding goes on
      if (n < 0) return Fail(Errorf("vorbis: {}", VorbisMessage(n)));
      if (n == 0) {
        at_end_ = true;
        return false;
      }
      // Asked again after each read, since the sections of a chained stream may differ in channel
      // count.
      vorbis_info* info = ov_info(&vf_, bitstream);
      int ch = info != nullptr ? info->channels : 2;
      // n is in bytes: 1000 bytes of mono are 500 frames and become 2000 bytes of stereo.
      std::size_t frames = static_cast<std::size_t>(n) / (2 * static_cast<std::size_t>(ch));
      pend_.resize(frames * kBytesPerFrame);
      auto* dst = reinterpret_cast<std::uint8_t*>(pend_.data());
      for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t l = raw_[f * ch];
        // Mono goes to both sides; with more than two channels only the first two are kept.
        std::int16_t r = ch >= 2 ? raw_[f * ch + 1] : l;
        dst[4 * f + 0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(l) & 0xff);
        dst[4 * f + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(l) >> 8);
        dst[4 * f + 2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(r) & 0xff);
        dst[4 * f + 3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(r) >> 8);
      }
      pend_off_ = std::min(skip_, pend_.size());
      skip_ = 0;
      return true;
    }
  }

  MemorySource src_;
  OggVorbis_File vf_{};
  bool open_ = false;
  std::int64_t length_ = -1;
  std::int64_t pos_ = 0;
  bool at_end_ = false;
  std::size_t skip_ = 0;
  std::int16_t raw_[4096];
  std::vector<std::uint8_t> pend_;
  std::size_t pend_off_ = 0;
};

}  // namespace

Result<std::shared_ptr<Stream>> OpenVorbisStream(std::span<const std::uint8_t> data) {
  auto s = std::make_shared<VorbisStream>(data);
  if (auto r = s->Open(); !r) return Fail(r.error());
  return std::shared_ptr<Stream>(std::move(s));
}

Result<std::vector<std::uint8_t>> DecodeVorbis(std::span<const std::uint8_t> data) {
  auto s = OpenVorbisStream(data);
  if (!s) return Fail(s.error());
  std::vector<std::uint8_t> out;
  if ((*s)->Length() > 0) out.reserve(static_cast<std::size_t>((*s)->Length()));
  std::uint8_t chunk[16384];
  for (;;) {
    auto r = (*s)->Read(chunk);
    if (!r) return Fail(r.error());
    if (*r == 0) break;
    out.insert(out.end(), chunk, chunk + *r);
  }
  return out;
}

}  // namespace engine::audio
