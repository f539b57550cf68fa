#include "engine/graphics.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/fault.hpp"
#include "engine/image_impl.hpp"
#include "engine/frame.hpp"
#include "engine/sdl_context.hpp"

namespace engine {

// ---------------------------------------------------------------- GeoM

void GeoM::Scale(double sx, double sy) {
  a *= sx;
  c *= sx;
  tx *= sx;
  b *= sy;
  d *= sy;
  ty *= sy;
}

void GeoM::Translate(double x, double y) {
  tx += x;
  ty += y;
}

void GeoM::Rotate(double radians) {
  double cs = std::cos(radians), sn = std::sin(radians);
  GeoM r;
  r.a = cs;
  r.b = sn;
  r.c = -sn;
  r.d = cs;
  Concat(r);
}

void GeoM::Concat(const GeoM& m) {
  GeoM t = *this;
  a = m.a * t.a + m.c * t.b;
  c = m.a * t.c + m.c * t.d;
  tx = m.a * t.tx + m.c * t.ty + m.tx;
  b = m.b * t.a + m.d * t.b;
  d = m.b * t.c + m.d * t.d;
  ty = m.b * t.tx + m.d * t.ty + m.ty;
}

void GeoM::Apply(double x, double y, double* ox, double* oy) const {
  *ox = a * x + c * y + tx;
  *oy = b * x + d * y + ty;
}

void ColorScale::ScaleWithColor(Color col) {
  Scale(col.r / 255.0f, col.g / 255.0f, col.b / 255.0f, col.a / 255.0f);
}

Color Pixmap::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color{};
  const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
  auto mul = [&](std::uint8_t v) { return std::uint8_t((v * p[3] + 127) / 255); };
  return Color{mul(p[0]), mul(p[1]), mul(p[2]), p[3]};
}

// ---------------------------------------------------------------- textures

namespace detail {

struct ImageAccess {
  static Image Make(std::shared_ptr<Image::Impl> impl) {
    Image img;
    img.impl_ = std::move(impl);
    return img;
  }
};

Image MakeImage(std::shared_ptr<Texture> t, SDL_Rect r) {
  auto impl = std::make_shared<Image::Impl>();
  impl->texture = std::move(t);
  impl->rect = r;
  return ImageAccess::Make(std::move(impl));
}

namespace {
TextureStats g_live;  // loop thread only, as every image
}  // namespace

Texture::~Texture() {
  if (tex != nullptr) {
    --g_live.count;
    g_live.bytes -= std::int64_t(width) * height * 4;
  }
  // Textures kept in static caches may outlive the renderer at exit.
  if (tex != nullptr && Renderer() != nullptr) SDL_DestroyTexture(tex);
}

namespace {

SDL_BlendMode ModeOf(Blend b) {
  static const SDL_BlendMode over = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  static const SDL_BlendMode out = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  static const SDL_BlendMode copy =
      SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD,
                                 SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD);
  switch (b) {
    case Blend::DestinationOut:
      return out;
    case Blend::Copy:
      return copy;
    case Blend::SourceOver:
      break;
  }
  return over;
}

SDL_Renderer* NeedRenderer() {
  SDL_Renderer* r = Renderer();
  if (r == nullptr) Fault("image: the video side is not initialised");
  return r;
}

std::uint8_t Unit(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return std::uint8_t(std::lround(v * 255.0f));
}

SDL_Color ToSDL(Color c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

// Vertex colours are 8-bit, so a scale is drawn as its part up to 1 and,
// where a colour factor exceeds 1, extra passes that only add colour.
SDL_Color BasePart(const ColorScale& s) {
  return SDL_Color{Unit(s.r), Unit(s.g), Unit(s.b), Unit(s.a)};
}
bool Brightens(const ColorScale& s) { return s.r > 1 || s.g > 1 || s.b > 1; }

// Adds the source's colour times the vertex colour; alpha stays.
SDL_BlendMode AddColourMode() {
  static const SDL_BlendMode add = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE,
      SDL_BLENDOPERATION_ADD);
  return add;
}

// Makes dst the render target, clipped to its rectangle when it is a part of
// its texture. SDL skips the switch when the target is already current, so
// runs of draws onto one image stay in one batch.
void Target(SDL_Renderer* r, const Image::Impl& dst) {
  SDL_Texture* t = dst.texture->tex;
  if (SDL_GetRenderTarget(r) != t) SDL_SetRenderTarget(r, t);
  bool whole = dst.rect.x == 0 && dst.rect.y == 0 && dst.rect.w == dst.texture->width &&
               dst.rect.h == dst.texture->height;
  if (whole) {
    if (SDL_RenderIsClipEnabled(r)) SDL_RenderSetClipRect(r, nullptr);
    return;
  }
  SDL_Rect cur;
  SDL_RenderGetClipRect(r, &cur);
  if (!SDL_RenderIsClipEnabled(r) || !SDL_RectEquals(&cur, &dst.rect)) SDL_RenderSetClipRect(r, &dst.rect);
}

const int kQuad[6] = {0, 1, 2, 1, 3, 2};

// The window's rows run the other way up from a texture's, so an edge
// through pixel centres would fall on the other side there; a nudge of one
// step of sub-pixel precision up gives the texture's pixels.
float RowNudge(const Texture& t) { return t.window ? 1.0f / 256 : 0.0f; }

void RunFillQuad(const Image::Impl& dst, const float (&xy)[8], SDL_Color col, SDL_BlendMode mode) {
  SDL_Renderer* r = NeedRenderer();
  Target(r, dst);
  SDL_SetRenderDrawBlendMode(r, mode);
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i].position = SDL_FPoint{xy[2 * i] + float(dst.rect.x), xy[2 * i + 1] + float(dst.rect.y) - RowNudge(*dst.texture)};
    v[i].color = col;
    v[i].tex_coord = SDL_FPoint{0, 0};
  }
  SDL_RenderGeometry(r, nullptr, v, 4, kQuad, 6);
}

bool Whole(const Image::Impl& img) {
  const SDL_Rect& r = img.rect;
  return r.x == 0 && r.y == 0 && r.w == img.texture->width && r.h == img.texture->height;
}

void RunFill(const Image::Impl& dst, Color c) {
  if (Whole(dst)) {
    // A whole texture: the renderer's clear is far cheaper than a quad on
    // a software GL, and gives the same pixels.
    SDL_Renderer* rr = NeedRenderer();
    Target(rr, dst);
    SDL_SetRenderDrawColor(rr, c.r, c.g, c.b, c.a);
    SDL_RenderClear(rr);
    return;
  }
  const float w = float(dst.rect.w), h = float(dst.rect.h);
  const float xy[8] = {0, 0, w, 0, 0, h, w, h};
  RunFillQuad(dst, xy, ToSDL(c), ModeOf(Blend::Copy));
}

void RunDrawImage(const Image::Impl& dst, const Image::Impl& src, const DrawImageOptions& opts) {
  const Texture& st = *src.texture;
  SDL_Renderer* r = NeedRenderer();
  SDL_ScaleMode want = opts.filter == Filter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
  if (st.scale != want) {
    // SDL applies a scale mode at once, also to draws still queued.
    SDL_RenderFlush(r);
    SDL_SetTextureScaleMode(st.tex, want);
    const_cast<Texture&>(st).scale = want;
  }
  SDL_SetTextureBlendMode(st.tex, ModeOf(opts.blend));
  Target(r, dst);

  const SDL_Rect& s = src.rect;
  float u0 = float(s.x) / st.width, v0 = float(s.y) / st.height;
  float u1 = float(s.x + s.w) / st.width, v1 = float(s.y + s.h) / st.height;
  const double cx[4] = {0, double(s.w), 0, double(s.w)};
  const double cy[4] = {0, 0, double(s.h), double(s.h)};
  const float cu[4] = {u0, u1, u0, u1};
  const float cv[4] = {v0, v0, v1, v1};
  // Linear filtering would weigh the nudged sample points differently.
  const double nudge = opts.filter == Filter::Nearest ? RowNudge(*dst.texture) : 0;
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    double x, y;
    opts.geom.Apply(cx[i], cy[i], &x, &y);
    v[i].position = SDL_FPoint{float(x + dst.rect.x), float(y + dst.rect.y - nudge)};
    v[i].color = BasePart(opts.color);
    v[i].tex_coord = SDL_FPoint{cu[i], cv[i]};
  }
  SDL_RenderGeometry(r, st.tex, v, 4, kQuad, 6);
  // Destination-out only uses the source's alpha: nothing to brighten.
  if (opts.blend == Blend::DestinationOut || !Brightens(opts.color)) return;
  // SDL records the blend mode with each queued draw, so switching it here
  // leaves the draw above as it was.
  SDL_SetTextureBlendMode(st.tex, AddColourMode());
  float rest[3] = {opts.color.r - 1, opts.color.g - 1, opts.color.b - 1};
  // Each pass adds at most the source once; the sum saturates, so a few
  // passes reach full intensity for any factor.
  for (int pass = 0; pass < 255 && (rest[0] > 0 || rest[1] > 0 || rest[2] > 0); ++pass) {
    SDL_Color add{Unit(rest[0]), Unit(rest[1]), Unit(rest[2]), 0};
    for (auto& vx : v) vx.color = add;
    SDL_RenderGeometry(r, st.tex, v, 4, kQuad, 6);
    for (float& x : rest) x -= 1;
  }
}

// One change to an image's pixels, kept as data so that a frame's draws onto
// the screen can wait.
struct Op {
  enum Kind : std::uint8_t { kFill, kQuad, kImage } kind = kFill;
  Image::Impl dst;
  Color color;                 // fill, quad
  float xy[8] = {};            // quad
  SDL_BlendMode mode{};        // quad
  std::shared_ptr<Image::Impl> src;  // image
  DrawImageOptions opts;       // image
};

void Run(const Op& op) {
  switch (op.kind) {
    case Op::kFill:
      RunFill(op.dst, op.color);
      return;
    case Op::kQuad:
      RunFillQuad(op.dst, op.xy, ToSDL(op.color), op.mode);
      return;
    case Op::kImage:
      RunDrawImage(op.dst, *op.src, op.opts);
      return;
  }
}

// Words that tell ops apart exactly: equal words, equal pixels (given equal
// starting pixels). Sources enter by identity and version.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint64_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t Pair(int a, int b) { return std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b); }
void AppendRect(const SDL_Rect& r, std::vector<std::uint64_t>* w) {
  w->push_back(Pair(r.x, r.y));
  w->push_back(Pair(r.w, r.h));
}
std::uint64_t Bits(Color c) { return c.r | c.g << 8 | c.b << 16 | std::uint64_t(c.a) << 24; }

void AppendWords(const Op& op, std::vector<std::uint64_t>* w) {
  w->push_back(op.kind);
  w->push_back(op.dst.texture->id);
  AppendRect(op.dst.rect, w);
  switch (op.kind) {
    case Op::kFill:
      w->push_back(Bits(op.color));
      return;
    case Op::kQuad:
      w->push_back(Bits(op.color));
      w->push_back(std::uint64_t(op.mode));
      for (float f : op.xy) w->push_back(Bits(f));
      return;
    case Op::kImage: {
      const Texture& st = *op.src->texture;
      w->push_back(st.id);
      w->push_back(st.version);
      AppendRect(op.src->rect, w);
      const GeoM& g = op.opts.geom;
      for (double d : {g.a, g.b, g.c, g.d, g.tx, g.ty}) w->push_back(Bits(d));
      const ColorScale& c = op.opts.color;
      for (float f : {c.r, c.g, c.b, c.a}) w->push_back(Bits(f));
      w->push_back(std::uint64_t(op.opts.blend) << 8 | std::uint64_t(op.opts.filter));
      return;
    }
  }
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  // splitmix64's finaliser over a running sum: cheap and well spread.
  std::uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t g_next_id = 0;
std::uint64_t g_uploads = 0;

// The recording of the draws onto the screen during one frame.
struct Journal {
  bool open = false;
  std::uint64_t serial = 1;  // changes whenever the recorded draws run
  std::shared_ptr<Texture> screen;
  std::vector<Op> pending;
  std::vector<std::uint64_t> words, last_words;
  std::uint64_t last_screen = 0, last_version = 0;
  bool ran = false;   // some of this frame's draws ran already
  bool force = false; // the screen changed outside a recording
};

Journal& J() {
  static auto* j = new Journal;
  return *j;
}

void Flush() {
  Journal& j = J();
  for (const Op& op : j.pending) Run(op);
  j.pending.clear();
  j.ran = true;
  ++j.serial;
}

// Runs the recorded draws before t changes, when one of them reads it.
void BeforeChange(const Texture& t) {
  Journal& j = J();
  if (j.open && !j.pending.empty() && t.read_by == j.serial) Flush();
}

std::vector<std::uint64_t> t_words;  // reused: images live on the loop thread

void Submit(Op op) {
  Texture& dt = *op.dst.texture;
  Journal& j = J();
  BeforeChange(dt);
  // Drawing the screen itself needs its pixels now.
  if (op.kind == Op::kImage && j.open && op.src->texture == j.screen && !j.pending.empty()) Flush();
  t_words.clear();
  AppendWords(op, &t_words);
  std::uint64_t h = Mix(0, t_words.size());
  for (std::uint64_t w : t_words) h = Mix(h, w);
  // A whole fill decides every pixel, so what came before is forgotten.
  dt.version = op.kind == Op::kFill && Whole(op.dst) ? Mix(dt.id, h) : Mix(dt.version, h);
  if (j.open && &dt == j.screen.get()) {
    j.words.insert(j.words.end(), t_words.begin(), t_words.end());
    if (op.src) op.src->texture->read_by = j.serial;
    j.pending.push_back(std::move(op));
    return;
  }
  Run(op);
}

void FillQuad(const Image::Impl& dst, const float (&xy)[8], Color col, SDL_BlendMode mode) {
  Op op;
  op.kind = Op::kQuad;
  op.dst = dst;
  op.color = col;
  std::copy(std::begin(xy), std::end(xy), std::begin(op.xy));
  op.mode = mode;
  Submit(std::move(op));
}

// An untextured box in dst's own coordinates.
void FillBox(const Image::Impl& dst, float x, float y, float w, float h, Color col, SDL_BlendMode mode) {
  if (w <= 0 || h <= 0) return;
  const float xy[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
  FillQuad(dst, xy, col, mode);
}

}  // namespace

std::shared_ptr<Texture> NewTexture(int width, int height) {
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
  t->version = Mix(t->id, 0);
  ++g_live.count;
  g_live.bytes += std::int64_t(width) * height * 4;
  SDL_SetTextureScaleMode(t->tex, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(t->tex, ModeOf(Blend::SourceOver));
  // A new texture holds whatever the GPU had there.
  SDL_Texture* prev = SDL_GetRenderTarget(r);
  SDL_SetRenderTarget(r, t->tex);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderClear(r);
  SDL_SetRenderTarget(r, prev);
  return t;
}

namespace {
// Textures are kept as BGRA, the order software GL and most GPUs draw
// fastest; pixels arrive as RGBA.
void Upload(Texture& t, const SDL_Rect& r, std::vector<std::uint8_t> bgra) {
  BeforeChange(t);
  Journal& j = J();
  if (j.open && &t == j.screen.get()) {
    if (!j.pending.empty()) Flush();
    j.words.push_back(Mix(t.id, ++g_uploads));  // a frame unlike any other
  }
  SDL_UpdateTexture(t.tex, &r, bgra.data(), r.w * 4);
  // Uploaded pixels are not compared: they make a version of their own.
  t.version = Mix(t.version, Mix(t.id, ++g_uploads));
}
}  // namespace

void UploadPremultiplied(Texture& t, const SDL_Rect& r, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> px(rgba, rgba + std::size_t(r.w) * r.h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  Upload(t, r, std::move(px));
}

void UploadStraight(Texture& t, const SDL_Rect& r, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> pm(std::size_t(r.w) * r.h * 4);
  for (std::size_t i = 0; i < pm.size(); i += 4) {
    unsigned a = rgba[i + 3];
    pm[i] = std::uint8_t((rgba[i + 2] * a + 127) / 255);
    pm[i + 1] = std::uint8_t((rgba[i + 1] * a + 127) / 255);
    pm[i + 2] = std::uint8_t((rgba[i] * a + 127) / 255);
    pm[i + 3] = std::uint8_t(a);
  }
  Upload(t, r, std::move(pm));
}

Image WindowImage(int width, int height) {
  auto t = std::make_shared<Texture>();
  t->window = true;
  t->width = std::max(width, 1);
  t->height = std::max(height, 1);
  t->id = ++g_next_id;
  t->version = Mix(t->id, 0);
  return MakeImage(t, SDL_Rect{0, 0, t->width, t->height});
}

void BeginFrame(const Image& screen) {
  Journal& j = J();
  if (j.open) EndFrame(true);
  if (!screen.Valid()) return;
  j.open = true;
  j.ran = false;
  ++j.serial;
  j.screen = screen.impl()->texture;
  j.force = j.screen->id != j.last_screen || j.screen->version != j.last_version;
  j.words.clear();
  j.pending.clear();
}

bool EndFrame(bool force) {
  Journal& j = J();
  if (!j.open) return true;
  j.open = false;
  const bool same = !force && !j.force && j.words == j.last_words;
  // A frame partly drawn already is drawn whole, so the screen is never
  // left half old, half new.
  if (!same || j.ran) Flush();
  j.pending.clear();
  std::swap(j.words, j.last_words);
  j.last_screen = j.screen->id;
  j.last_version = j.screen->version;
  j.screen.reset();
  return !same;
}

SDL_Texture* TextureOf(const Image& img, SDL_Rect* src_rect) {
  if (!img.Valid()) return nullptr;
  if (src_rect != nullptr) *src_rect = img.impl()->rect;
  return img.impl()->texture->tex;
}

}  // namespace detail

// ---------------------------------------------------------------- Image

TextureStats LiveTextures() { return detail::g_live; }

Image Image::New(int width, int height) {
  auto t = detail::NewTexture(width, height);
  return detail::MakeImage(t, SDL_Rect{0, 0, width, height});
}

Image Image::FromPixmap(const Pixmap& p) {
  if (p.width <= 0 || p.height <= 0 || p.rgba.size() != std::size_t(p.width) * p.height * 4) {
    Fault(fmt::format("image: pixmap of {}x{} with {} bytes", p.width, p.height, p.rgba.size()));
  }
  Image img = New(p.width, p.height);
  detail::UploadStraight(*img.impl_->texture, img.impl_->rect, p.rgba.data());
  return img;
}

Result<Image> Image::FromPNG(std::span<const std::uint8_t> png) {
  auto p = DecodePNG(png);
  if (!p) return Fail(p.error());
  return FromPixmap(*p);
}

int Image::Width() const { return impl_ ? impl_->rect.w : 0; }
int Image::Height() const { return impl_ ? impl_->rect.h : 0; }

Image Image::SubImage(int x0, int y0, int x1, int y1) const {
  if (!impl_) return Image{};
  // Clamp to this image; an empty intersection gives a null image.
  x0 = std::clamp(x0, 0, impl_->rect.w);
  x1 = std::clamp(x1, 0, impl_->rect.w);
  y0 = std::clamp(y0, 0, impl_->rect.h);
  y1 = std::clamp(y1, 0, impl_->rect.h);
  if (x1 <= x0 || y1 <= y0) return Image{};
  return detail::MakeImage(impl_->texture,
                           SDL_Rect{impl_->rect.x + x0, impl_->rect.y + y0, x1 - x0, y1 - y0});
}

void Image::Clear() { Fill(Color{}); }

void Image::Fill(Color c) {
  if (!impl_) return;
  detail::Op op;
  op.kind = detail::Op::kFill;
  op.dst = *impl_;
  op.color = c;
  detail::Submit(std::move(op));
}

void Image::DrawImage(const Image& src, const DrawImageOptions& opts) {
  if (!impl_ || !src.impl_) return;
  const detail::Texture& st = *src.impl_->texture;
  if (&st == impl_->texture.get()) Fault("image: an image cannot be drawn onto itself");
  if (st.window) Fault("image: the window cannot be drawn from");
  detail::NeedRenderer();
  detail::Op op;
  op.kind = detail::Op::kImage;
  op.dst = *impl_;
  op.src = src.impl_;
  op.opts = opts;
  detail::Submit(std::move(op));
}

void Image::FillRect(float x, float y, float w, float h, Color c) {
  if (!impl_) return;
  detail::FillBox(*impl_, x, y, w, h, c, detail::ModeOf(Blend::SourceOver));
}

void Image::StrokeRect(float x, float y, float w, float h, float sw, Color c) {
  if (!impl_ || sw <= 0) return;
  // The stroke is centred on the edges; four bands that do not overlap, so
  // a translucent colour is not doubled at the corners.
  float hw = sw / 2;
  float ox0 = x - hw, oy0 = y - hw, ox1 = x + w + hw, oy1 = y + h + hw;
  float ix0 = x + hw, iy0 = y + hw, ix1 = x + w - hw, iy1 = y + h - hw;
  const Color col = c;
  SDL_BlendMode mode = detail::ModeOf(Blend::SourceOver);
  if (ix1 <= ix0 || iy1 <= iy0) {
    detail::FillBox(*impl_, ox0, oy0, ox1 - ox0, oy1 - oy0, col, mode);
    return;
  }
  detail::FillBox(*impl_, ox0, oy0, ox1 - ox0, iy0 - oy0, col, mode);
  detail::FillBox(*impl_, ox0, iy1, ox1 - ox0, oy1 - iy1, col, mode);
  detail::FillBox(*impl_, ox0, iy0, ix0 - ox0, iy1 - iy0, col, mode);
  detail::FillBox(*impl_, ix1, iy0, ox1 - ix1, iy1 - iy0, col, mode);
}

void Image::DrawLine(float x0, float y0, float x1, float y1, float width, Color c) {
  if (!impl_ || width <= 0) return;
  double dx = x1 - x0, dy = y1 - y0;
  double len = std::hypot(dx, dy);
  if (len == 0) return;
  float nx = float(-dy / len * width / 2), ny = float(dx / len * width / 2);
  const float xy[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x0 - nx, y0 - ny, x1 - nx, y1 - ny};
  detail::FillQuad(*impl_, xy, c, detail::ModeOf(Blend::SourceOver));
}

std::vector<std::uint8_t> Image::ReadPremultiplied() const {
  std::vector<std::uint8_t> px;
  if (!impl_) return px;
  SDL_Renderer* r = detail::NeedRenderer();
  detail::Journal& j = detail::J();
  if (j.open && !j.pending.empty() && impl_->texture == j.screen) detail::Flush();
  px.assign(std::size_t(impl_->rect.w) * impl_->rect.h * 4, 0);
  SDL_Texture* prev = SDL_GetRenderTarget(r);
  if (prev != impl_->texture->tex) SDL_SetRenderTarget(r, impl_->texture->tex);
  if (SDL_RenderReadPixels(r, &impl_->rect, SDL_PIXELFORMAT_ABGR8888, px.data(), impl_->rect.w * 4) != 0) {
    Fault(fmt::format("image: cannot read pixels back: {}", SDL_GetError()));
  }
  if (prev != impl_->texture->tex) SDL_SetRenderTarget(r, prev);
  return px;
}

Pixmap Image::ReadPixels() const {
  Pixmap p;
  if (!impl_) return p;
  p.width = impl_->rect.w;
  p.height = impl_->rect.h;
  p.rgba = ReadPremultiplied();
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    unsigned a = p.rgba[i + 3];
    if (a == 0) {
      p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = 0;
    } else if (a != 255) {
      for (int k = 0; k < 3; ++k) p.rgba[i + k] = std::uint8_t(std::min(255u, (p.rgba[i + k] * 255 + a / 2) / a));
    }
  }
  return p;
}

Color Image::At(int x, int y) const {
  if (!impl_ || x < 0 || y < 0 || x >= impl_->rect.w || y >= impl_->rect.h) return Color{};
  auto px = SubImage(x, y, x + 1, y + 1).ReadPremultiplied();
  return Color{px[0], px[1], px[2], px[3]};
}

}  // namespace engine
