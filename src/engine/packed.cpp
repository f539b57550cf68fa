// Packed pixels: each pixel (premultiplied, in the textures' byte order)
// said in as few bytes as its neighbours allow. A run of equal pixels
// takes a byte, a pixel seen lately one, a small step from the last pixel
// one or two, any other four or five. Unpacking is one pass with no
// look-up tables to build, several times faster than inflating a PNG.
#include <array>
#include <cstring>

#include "engine/fault.hpp"
#include "engine/image_impl.hpp"

namespace engine {
namespace {

constexpr std::uint8_t kFull = 0xff;    // then four bytes
constexpr std::uint8_t kColour = 0xfe;  // then three; the last byte as before
constexpr std::uint8_t kSeen = 0x00;    // | slot of the pixels seen lately
constexpr std::uint8_t kStep = 0x40;    // | three steps of -2..1
constexpr std::uint8_t kNear = 0x80;    // | step of the second byte, -32..31; then a byte
constexpr std::uint8_t kRun = 0xc0;     // | count - 1, up to 62 pixels
constexpr int kLongestRun = 62;

using Px = std::array<std::uint8_t, 4>;

// Where a pixel (four premultiplied bytes) is kept among the ones seen.
int Slot(const std::uint8_t* p) { return (p[0] * 3 + p[1] * 5 + p[2] * 7 + p[3] * 11) % 64; }

Px Load(const std::uint8_t* b) { return Px{b[0], b[1], b[2], b[3]}; }

}  // namespace

PackedPixmap Pack(const Pixmap& p) {
  if (p.width <= 0 || p.height <= 0 || p.rgba.size() != std::size_t(p.width) * p.height * 4) {
    Fault(fmt::format("image: pixmap of {}x{} with {} bytes", p.width, p.height, p.rgba.size()));
  }
  PackedPixmap out;
  out.width = p.width;
  out.height = p.height;
  std::vector<std::uint8_t>& o = out.bytes;
  // Bytes go out a block at a time and pixels are premultiplied a row at a
  // time: a frame's worth of bytes is never taken twice, and no call is
  // made per byte.
  std::uint8_t block[4096];
  std::size_t used = 0;
  const std::size_t rowBytes = std::size_t(p.width) * 4;
  std::vector<std::uint8_t> row(rowBytes);
  // Pixels as one number each, to compare in one go.
  std::array<std::uint32_t, 64> seen{};
  std::uint32_t last = 0;
  int run = 0;
  const std::size_t n = std::size_t(p.width) * std::size_t(p.height);
  std::size_t i = 0;
  for (int y = 0; y < p.height; ++y) {
    detail::Premultiply(&p.rgba[std::size_t(y) * rowBytes], row.data(), rowBytes);
    for (const std::uint8_t* q = row.data(); q != row.data() + rowBytes; q += 4, ++i) {
      if (used > sizeof block - 6) {
        o.insert(o.end(), block, block + used);
        used = 0;
      }
      std::uint32_t cur;
      std::memcpy(&cur, q, 4);
      if (cur == last) {
        if (++run == kLongestRun || i + 1 == n) {
          block[used++] = std::uint8_t(kRun | (run - 1));
          run = 0;
        }
        continue;
      }
      if (run > 0) {
        block[used++] = std::uint8_t(kRun | (run - 1));
        run = 0;
      }
      const int slot = Slot(q);
      if (seen[slot] == cur) {
        block[used++] = std::uint8_t(kSeen | slot);
      } else {
        seen[slot] = cur;
        std::uint8_t l[4];  // the last pixel's bytes
        std::memcpy(l, &last, 4);
        if (q[3] == l[3]) {
          const int d0 = std::int8_t(q[0] - l[0]), d1 = std::int8_t(q[1] - l[1]), d2 = std::int8_t(q[2] - l[2]);
          const int d01 = d0 - d1, d21 = d2 - d1;
          if (d0 >= -2 && d0 <= 1 && d1 >= -2 && d1 <= 1 && d2 >= -2 && d2 <= 1) {
            block[used++] = std::uint8_t(kStep | (d0 + 2) << 4 | (d1 + 2) << 2 | (d2 + 2));
          } else if (d1 >= -32 && d1 <= 31 && d01 >= -8 && d01 <= 7 && d21 >= -8 && d21 <= 7) {
            block[used++] = std::uint8_t(kNear | (d1 + 32));
            block[used++] = std::uint8_t((d01 + 8) << 4 | (d21 + 8));
          } else {
            block[used++] = kColour;
            block[used++] = q[0];
            block[used++] = q[1];
            block[used++] = q[2];
          }
        } else {
          block[used++] = kFull;
          std::memcpy(&block[used], q, 4);
          used += 4;
        }
      }
      last = cur;
    }
  }
  o.insert(o.end(), block, block + used);
  o.shrink_to_fit();
  return out;
}

namespace detail {

bool Unpack(const PackedPixmap& p, std::vector<std::uint8_t>* bgra) {
  if (p.width <= 0 || p.height <= 0) return false;
  const std::size_t n = std::size_t(p.width) * std::size_t(p.height);
  bgra->resize(n * 4);
  std::uint8_t* out = bgra->data();
  const std::uint8_t* in = p.bytes.data();
  const std::uint8_t* const end = in + p.bytes.size();
  std::array<Px, 64> seen{};
  Px cur{};
  for (std::size_t i = 0; i < n;) {
    if (in == end) return false;
    const std::uint8_t b = *in++;
    std::size_t count = 1;
    if (b == kFull) {
      if (end - in < 4) return false;
      cur = Load(in);
      in += 4;
    } else if (b == kColour) {
      if (end - in < 3) return false;
      cur = Px{in[0], in[1], in[2], cur[3]};
      in += 3;
    } else if ((b & 0xc0) == kSeen) {
      cur = seen[b & 0x3f];
    } else if ((b & 0xc0) == kStep) {
      cur[0] = std::uint8_t(cur[0] + ((b >> 4) & 3) - 2);
      cur[1] = std::uint8_t(cur[1] + ((b >> 2) & 3) - 2);
      cur[2] = std::uint8_t(cur[2] + (b & 3) - 2);
    } else if ((b & 0xc0) == kNear) {
      if (in == end) return false;
      const int d1 = (b & 0x3f) - 32;
      const std::uint8_t c = *in++;
      cur[0] = std::uint8_t(cur[0] + d1 + (c >> 4) - 8);
      cur[1] = std::uint8_t(cur[1] + d1);
      cur[2] = std::uint8_t(cur[2] + d1 + (c & 0x0f) - 8);
    } else {
      count = std::size_t(b & 0x3f) + 1;
      if (count > n - i) return false;
    }
    seen[Slot(cur.data())] = cur;
    for (std::size_t k = 0; k < count; ++k, out += 4) std::memcpy(out, cur.data(), 4);
    i += count;
  }
  return in == end;
}

}  // namespace detail
}  // namespace engine
