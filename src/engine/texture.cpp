// Textures: making them, counting those alive, uploading pixels into them
// (with the tile sums that tell what a picture covers and where it is
// empty), and the versions that name their content.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/draw_ops.hpp"
#include "engine/fault.hpp"
#include "engine/frame.hpp"
#include "engine/frame_journal.hpp"
#include "engine/image_impl.hpp"
#include "engine/lost_pixels.hpp"
#include "engine/sdl_context.hpp"

namespace engine {

namespace detail {

namespace {
TextureStats g_live;  // loop thread only, as every image
}  // namespace

Texture::~Texture() {
  if (tex != nullptr) {
    --g_live.count;
    g_live.bytes -= std::int64_t(width) * height * 4;
  }
  Untrack(*this);
  // Textures kept in static caches may outlive the renderer at exit.
  if (tex != nullptr && Renderer() != nullptr) SDL_DestroyTexture(tex);
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  // splitmix64's finaliser over a running sum: cheap and well spread.
  std::uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

namespace {
std::uint64_t g_next_id = 0;
std::uint64_t g_uploads = 0;
}  // namespace

std::uint64_t UploadStamp(const Texture& t) { return Mix(t.id, ++g_uploads); }

std::shared_ptr<Texture> NewTexture(int width, int height) { return NewTexture(width, height, true); }

std::shared_ptr<Texture> NewTexture(int width, int height, bool clear) {
  SDL_Renderer* r = NeedRenderer();
  if (width <= 0 || height <= 0) Fault(fmt::format("image: invalid size {}x{}", width, height));
  auto t = std::make_shared<Texture>();
  t->tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (t->tex == nullptr) {
    Fault(fmt::format("image: cannot make a {}x{} texture: {}", width, height, SDL_GetError()));
  }
  t->width = width;
  t->height = height;
  t->id = ++g_next_id;
  t->frame.version = Mix(t->id, 0);
  ++g_live.count;
  g_live.bytes += std::int64_t(width) * height * 4;
  SDL_SetTextureScaleMode(t->tex, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(t->tex, ModeOf(Blend::SourceOver));
  Track(*t, clear);
  if (!clear) return t;
  // A new texture holds whatever the GPU had there.
  SDL_Texture* prev = SDL_GetRenderTarget(r);
  SDL_SetRenderTarget(r, t->tex);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderClear(r);
  SDL_SetRenderTarget(r, prev);
  return t;
}

namespace {
constexpr std::size_t kMostTileRects = 6;

// Joins the pair of neighbouring rectangles (in row order) whose union
// wastes least until at most n remain.
void JoinDown(std::vector<SDL_Rect>* rects, std::size_t n) {
  while (rects->size() > n) {
    std::size_t best = 0;
    long long least = -1;
    for (std::size_t i = 0; i + 1 < rects->size(); ++i) {
      SDL_Rect u;
      SDL_UnionRect(&(*rects)[i], &(*rects)[i + 1], &u);
      const long long waste = RectArea(u) - RectArea((*rects)[i]) - RectArea((*rects)[i + 1]);
      if (least < 0 || waste < least) least = waste, best = i;
    }
    SDL_UnionRect(&(*rects)[best], &(*rects)[best + 1], &(*rects)[best]);
    rects->erase(rects->begin() + long(best) + 1);
  }
}

// One span of tiles a tile row, rows with the same span joined, as pixels.
void AddRow(std::vector<SDL_Rect>* rects, const Texture& t, int row, int c0, int c1) {
  const int x0 = c0 * kTile, x1 = std::min(t.width, c1 * kTile);
  const int y0 = row * kTile, y1 = std::min(t.height, (row + 1) * kTile);
  if (!rects->empty()) {
    SDL_Rect& last = rects->back();
    if (last.x == x0 && last.w == x1 - x0 && last.y + last.h == y0) {
      last.h = y1 - last.y;
      return;
    }
  }
  rects->push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
}

// The tile sums of a texture's whole pixels (four bytes each, row major),
// with where it is empty and where it covers.
std::shared_ptr<const Texture::Tiles> TilesOf(const Texture& t, const std::vector<std::uint8_t>& px) {
  auto tiles = std::make_shared<Texture::Tiles>();
  tiles->version = t.frame.version;
  tiles->width = t.width;
  tiles->height = t.height;
  tiles->cols = (t.width + kTile - 1) / kTile;
  tiles->rows = (t.height + kTile - 1) / kTile;
  tiles->sums.assign(std::size_t(tiles->cols) * tiles->rows, 0);
  // Per tile of the row of tiles under way: every byte ored (zero: empty)
  // and every alpha anded (all ones: covering).
  std::vector<std::uint64_t> any(std::size_t(tiles->cols)), all(std::size_t(tiles->cols));
  constexpr std::uint64_t kAlphas = 0xff000000ff000000ULL;
  // A multiply and a rotation a word of two pixels, each tile's sum mixed
  // well at the end.
  for (int y = 0; y < t.height; ++y) {
    const std::uint8_t* row = px.data() + std::size_t(y) * t.width * 4;
    std::uint64_t* sums = tiles->sums.data() + std::size_t(y / kTile) * tiles->cols;
    if (y % kTile == 0) {
      std::fill(any.begin(), any.end(), 0);
      std::fill(all.begin(), all.end(), kAlphas);
    }
    for (int c = 0; c < tiles->cols; ++c) {
      const int x0 = c * kTile, x1 = std::min(t.width, x0 + kTile);
      std::uint64_t h = sums[c], o = any[c], a = all[c];
      int x = x0;
      for (; x + 2 <= x1; x += 2) {
        std::uint64_t v;
        std::memcpy(&v, row + std::size_t(x) * 4, 8);
        h = std::rotl((h ^ v) * 0x9e3779b97f4a7c15ULL, 29);
        o |= v;
        a &= v | ~kAlphas;
      }
      if (x < x1) {
        std::uint32_t v;
        std::memcpy(&v, row + std::size_t(x) * 4, 4);
        h = std::rotl((h ^ (v | 1ULL << 40)) * 0x9e3779b97f4a7c15ULL, 29);
        o |= v;
        a &= (std::uint64_t(v) | 0xff000000ULL << 32) | ~kAlphas;
      }
      sums[c] = h;
      any[c] = o;
      all[c] = a;
    }
    if ((y + 1) % kTile != 0 && y + 1 != t.height) continue;
    // A row of tiles is done: its span of tiles not empty, and its
    // longest run of covering tiles.
    const int r = y / kTile;
    int first = -1, last = -1, run = 0, best = 0, best_end = 0;
    for (int c = 0; c < tiles->cols; ++c) {
      if (any[std::size_t(c)] != 0) {
        if (first < 0) first = c;
        last = c;
      }
      run = all[std::size_t(c)] == kAlphas ? run + 1 : 0;
      if (run > best) best = run, best_end = c + 1;
    }
    if (first >= 0) AddRow(&tiles->shown, t, r, first, last + 1);
    if (best > 0) AddRow(&tiles->solid, t, r, best_end - best, best_end);
  }
  for (std::uint64_t& h : tiles->sums) h = Mix(h, 0);
  JoinDown(&tiles->shown, kMostTileRects);
  // Covering rectangles cannot be joined: the largest few are kept.
  std::stable_sort(tiles->solid.begin(), tiles->solid.end(),
                   [](const SDL_Rect& a, const SDL_Rect& b) { return RectArea(a) > RectArea(b); });
  if (tiles->solid.size() > kMostTileRects) tiles->solid.resize(kMostTileRects);
  return tiles;
}

// Textures are kept as BGRA, the order software GL and most GPUs draw
// fastest; pixels arrive as RGBA.
void Upload(Texture& t, const SDL_Rect& r, const std::vector<std::uint8_t>& bgra) {
  BeforeUpload(t);
  SDL_UpdateTexture(t.tex, &r, bgra.data(), r.w * 4);
  KeepUpload(t, r, bgra.data());
  // Uploaded pixels are not compared: they make a version of their own.
  t.frame.version = Mix(t.frame.version, UploadStamp(t));
  const bool whole = r.x == 0 && r.y == 0 && r.w == t.width && r.h == t.height;
  t.frame.tiles = whole ? TilesOf(t, bgra) : nullptr;
  const SDL_Rect all{0, 0, t.width, t.height};
  t.frame.opaque = whole && t.frame.tiles->solid.size() == 1 && SDL_RectEquals(&t.frame.tiles->solid[0], &all);
}
}  // namespace

void UploadPremultiplied(Texture& t, const SDL_Rect& r, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> px(rgba, rgba + std::size_t(r.w) * r.h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  Upload(t, r, px);
}

void Premultiply(const std::uint8_t* rgba, std::uint8_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) {
    const unsigned a = rgba[i + 3];
    const unsigned r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
    if (a == 255) {  // most pixels of a picture: only the order changes
      out[i] = std::uint8_t(b);
      out[i + 1] = std::uint8_t(g);
      out[i + 2] = std::uint8_t(r);
      out[i + 3] = 255;
      continue;
    }
    out[i] = std::uint8_t((b * a + 127) / 255);
    out[i + 1] = std::uint8_t((g * a + 127) / 255);
    out[i + 2] = std::uint8_t((r * a + 127) / 255);
    out[i + 3] = std::uint8_t(a);
  }
}

void UploadPacked(Texture& t, const SDL_Rect& r, const PackedPixmap& p, std::vector<std::uint8_t>* scratch) {
  if (p.width != r.w || p.height != r.h || !Unpack(p, scratch)) {
    Fault(fmt::format("image: packed pixels of {}x{} do not unpack into {}x{}", p.width, p.height, r.w, r.h));
  }
  Upload(t, r, *scratch);
}

void UploadStraight(Texture& t, const SDL_Rect& r, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> pm(std::size_t(r.w) * r.h * 4);
  Premultiply(rgba, pm.data(), pm.size());
  Upload(t, r, pm);
}

void UploadStraightInPlace(Texture& t, const SDL_Rect& r, std::vector<std::uint8_t>& rgba) {
  Premultiply(rgba.data(), rgba.data(), rgba.size());
  Upload(t, r, rgba);
}

Image WindowImage(int width, int height) {
  auto t = std::make_shared<Texture>();
  t->window = true;
  t->width = std::max(width, 1);
  t->height = std::max(height, 1);
  t->id = ++g_next_id;
  t->frame.version = Mix(t->id, 0);
  return MakeImage(t, SDL_Rect{0, 0, t->width, t->height});
}

SDL_Texture* TextureOf(const Image& img, SDL_Rect* src_rect) {
  if (!img.Valid()) return nullptr;
  if (src_rect != nullptr) *src_rect = img.impl()->rect;
  return img.impl()->texture->tex;
}

}  // namespace detail

TextureStats LiveTextures() { return detail::g_live; }

}  // namespace engine
