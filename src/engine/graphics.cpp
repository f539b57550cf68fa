#include "engine/graphics.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
// While a frame is redrawn only within a damaged rectangle of the screen,
// every draw onto the screen is clipped to it as well.
struct Within {
  const Texture* screen = nullptr;
  SDL_Rect rect{};
};
Within g_within;

void Target(SDL_Renderer* r, const Image::Impl& dst) {
  SDL_Texture* t = dst.texture->tex;
  if (SDL_GetRenderTarget(r) != t) SDL_SetRenderTarget(r, t);
  bool whole = dst.rect.x == 0 && dst.rect.y == 0 && dst.rect.w == dst.texture->width &&
               dst.rect.h == dst.texture->height;
  SDL_Rect clip = dst.rect;
  if (g_within.screen == dst.texture.get()) {
    if (!SDL_IntersectRect(&dst.rect, &g_within.rect, &clip)) clip = SDL_Rect{0, 0, 0, 0};
    whole = false;
  }
  if (whole) {
    if (SDL_RenderIsClipEnabled(r)) SDL_RenderSetClipRect(r, nullptr);
    return;
  }
  SDL_Rect cur;
  SDL_RenderGetClipRect(r, &cur);
  if (!SDL_RenderIsClipEnabled(r) || !SDL_RectEquals(&cur, &clip)) SDL_RenderSetClipRect(r, &clip);
}

const int kQuad[6] = {0, 1, 2, 1, 3, 2};

// The window's rows run the other way up from a texture's, so an edge
// through pixel centres would fall on the other side there; a nudge of one
// step of sub-pixel precision up gives the texture's pixels.
float RowNudge(const Texture& t) { return t.window ? 1.0f / 256 : 0.0f; }

// A fill that covers (copies, or is opaque and drawn over) gives its own
// colour whatever is there: the same pixels without reading them, far
// cheaper on a software GL.
SDL_BlendMode FillMode(SDL_BlendMode mode, SDL_Color col) {
  if (mode == ModeOf(Blend::Copy) || (mode == ModeOf(Blend::SourceOver) && col.a == 255)) return SDL_BLENDMODE_NONE;
  return mode;
}

void RunFillQuad(const Image::Impl& dst, const float (&xy)[8], SDL_Color col, SDL_BlendMode mode) {
  SDL_Renderer* r = NeedRenderer();
  Target(r, dst);
  SDL_SetRenderDrawBlendMode(r, FillMode(mode, col));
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
  // The renderer's clear ignores the clip, so a damaged part takes a quad.
  if (Whole(dst) && g_within.screen != dst.texture.get()) {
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

// An opaque source drawn over at full strength replaces what is there: the
// same pixels without reading them (far cheaper on a software GL).
bool ImageReplaces(const Texture& src, const DrawImageOptions& opts) {
  return opts.blend == Blend::Copy ||
         (opts.blend == Blend::SourceOver && src.opaque && Unit(opts.color.a) == 255);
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
  SDL_SetTextureBlendMode(st.tex, ImageReplaces(st, opts) ? SDL_BLENDMODE_NONE : ModeOf(opts.blend));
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

// The pixels of dst's texture an op may change: its shape's bounds with a
// pixel to spare, within dst's rectangle.
SDL_Rect Bounds(const Op& op) {
  const SDL_Rect& d = op.dst.rect;
  double x0 = 0, y0 = 0, x1 = d.w, y1 = d.h;
  auto span = [&](const double* xs, const double* ys, int n) {
    x0 = x1 = xs[0];
    y0 = y1 = ys[0];
    for (int i = 1; i < n; ++i) {
      x0 = std::min(x0, xs[i]);
      x1 = std::max(x1, xs[i]);
      y0 = std::min(y0, ys[i]);
      y1 = std::max(y1, ys[i]);
    }
  };
  if (op.kind == Op::kQuad) {
    double xs[4], ys[4];
    for (int i = 0; i < 4; ++i) xs[i] = op.xy[2 * i], ys[i] = op.xy[2 * i + 1];
    span(xs, ys, 4);
  } else if (op.kind == Op::kImage) {
    const double w = op.src->rect.w, h = op.src->rect.h;
    double xs[4], ys[4];
    op.opts.geom.Apply(0, 0, &xs[0], &ys[0]);
    op.opts.geom.Apply(w, 0, &xs[1], &ys[1]);
    op.opts.geom.Apply(0, h, &xs[2], &ys[2]);
    op.opts.geom.Apply(w, h, &xs[3], &ys[3]);
    span(xs, ys, 4);
  }
  SDL_Rect out{0, 0, 0, 0};
  // Not a number or far outside: the whole of dst.
  if (!(x0 >= -1e6 && x1 <= 1e6 && y0 >= -1e6 && y1 <= 1e6)) return d;
  const int ix0 = int(std::floor(x0)) - 1, iy0 = int(std::floor(y0)) - 1;
  const int ix1 = int(std::ceil(x1)) + 1, iy1 = int(std::ceil(y1)) + 1;
  const SDL_Rect shape{d.x + ix0, d.y + iy0, ix1 - ix0, iy1 - iy0};
  if (!SDL_IntersectRect(&shape, &d, &out)) return SDL_Rect{0, 0, 0, 0};
  return out;
}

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

// ---------------------------------------------------------------- what a draw hides and shows
//
// A recorded frame is drawn with what each draw can change worked out: the
// parts of a picture that are empty change nothing, the parts where a
// later draw covers every pixel are hidden. A draw left with nothing is not
// run; the damage of a changed frame leaves out what later draws shared by
// both frames hide.

using Rects = std::vector<SDL_Rect>;

// Beyond this many pieces a draw is not cut further: drawing more than is
// needed costs time, never pixels.
constexpr std::size_t kMostPieces = 16;
constexpr std::size_t kMostHidden = 12;

long long RectArea(const SDL_Rect& r) { return (long long)(r.w) * r.h; }

// a without b, in up to four pieces.
void Subtract(const SDL_Rect& a, const SDL_Rect& b, Rects* out) {
  SDL_Rect i;
  if (!SDL_IntersectRect(&a, &b, &i)) {
    out->push_back(a);
    return;
  }
  if (i.y > a.y) out->push_back(SDL_Rect{a.x, a.y, a.w, i.y - a.y});
  if (i.y + i.h < a.y + a.h) out->push_back(SDL_Rect{a.x, i.y + i.h, a.w, a.y + a.h - i.y - i.h});
  if (i.x > a.x) out->push_back(SDL_Rect{a.x, i.y, i.x - a.x, i.h});
  if (i.x + i.w < a.x + a.w) out->push_back(SDL_Rect{i.x + i.w, i.y, a.x + a.w - i.x - i.w, i.h});
}

// The region without each rectangle of cut in turn, as long as the pieces
// stay few.
Rects Cut(Rects region, const Rects& cut) {
  Rects next;
  for (const SDL_Rect& c : cut) {
    if (region.empty()) break;
    next.clear();
    for (const SDL_Rect& r : region) Subtract(r, c, &next);
    if (next.size() > kMostPieces) continue;
    region.swap(next);
  }
  return region;
}

// Adds rectangles that hide to a list kept largest first and short: what
// is cut by it loses the most before its pieces grow too many.
void AddHidden(Rects* list, const Rects& more) {
  if (more.empty()) return;
  list->insert(list->end(), more.begin(), more.end());
  std::stable_sort(list->begin(), list->end(),
                   [](const SDL_Rect& a, const SDL_Rect& b) { return RectArea(a) > RectArea(b); });
  if (list->size() > kMostHidden) list->resize(kMostHidden);
}

// Where a rectangle of the source image (its own coordinates) lands on the
// target's texture under an axis-aligned draw: x0 <= x < x1, y0 <= y < y1.
struct Span {
  double x0, y0, x1, y1;
};
bool Lands(const Op& op, double u0, double v0, double u1, double v1, Span* out) {
  const GeoM& g = op.opts.geom;
  if (g.b != 0 || g.c != 0 || g.a == 0 || g.d == 0) return false;
  const double nudge = op.opts.filter == Filter::Nearest ? RowNudge(*op.dst.texture) : 0;
  const double xa = g.a * u0 + g.tx, xb = g.a * u1 + g.tx;
  const double ya = g.d * v0 + g.ty - nudge, yb = g.d * v1 + g.ty - nudge;
  *out = Span{std::min(xa, xb) + op.dst.rect.x, std::min(ya, yb) + op.dst.rect.y, std::max(xa, xb) + op.dst.rect.x,
              std::max(ya, yb) + op.dst.rect.y};
  return out->x0 >= -1e6 && out->x1 <= 1e6 && out->y0 >= -1e6 && out->y1 <= 1e6;
}

// The pixels whose centres lie inside, a quarter of a pixel clear of the
// edges: covered, and sampling the inside, whatever the rounding.
SDL_Rect Inner(const Span& s) {
  const int x0 = int(std::ceil(s.x0 - 0.25)), x1 = int(std::floor(s.x1 - 0.75)) + 1;
  const int y0 = int(std::ceil(s.y0 - 0.25)), y1 = int(std::floor(s.y1 - 0.75)) + 1;
  if (x1 <= x0 || y1 <= y0) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// The pixels that might sample the inside, a pixel to spare.
SDL_Rect Outer(const Span& s) {
  const int x0 = int(std::floor(s.x0)) - 1, x1 = int(std::ceil(s.x1)) + 1;
  const int y0 = int(std::floor(s.y0)) - 1, y1 = int(std::ceil(s.y1)) + 1;
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// The source's tile rectangles, when they describe its pixels now.
const Texture::Tiles* TilesNow(const Texture& t) {
  return t.tiles && t.tiles->version == t.version ? t.tiles.get() : nullptr;
}

// Rectangles of the source image (its own coordinates) taken from texture
// rectangles, grown (or shrunk) by a texel each side.
bool SourcePart(const SDL_Rect& src, const SDL_Rect& tex, int grow, double* u0, double* v0, double* u1, double* v1) {
  SDL_Rect in;
  if (!SDL_IntersectRect(&src, &tex, &in)) return false;
  *u0 = std::max(in.x - grow, src.x) - src.x;
  *v0 = std::max(in.y - grow, src.y) - src.y;
  *u1 = std::min(in.x + in.w + grow, src.x + src.w) - src.x;
  *v1 = std::min(in.y + in.h + grow, src.y + src.h) - src.y;
  return *u1 > *u0 && *v1 > *v0;
}

// The pixels the op decides whatever was there (within its target).
Rects Hidden(const Op& op) {
  Rects out;
  const SDL_Rect& d = op.dst.rect;
  auto add = [&](const SDL_Rect& r) {
    SDL_Rect c;
    if (SDL_IntersectRect(&r, &d, &c)) out.push_back(c);
  };
  switch (op.kind) {
    case Op::kFill:
      add(d);
      break;
    case Op::kQuad: {
      const float* q = op.xy;
      if (FillMode(op.mode, ToSDL(op.color)) != SDL_BLENDMODE_NONE) break;
      if (q[0] != q[4] || q[2] != q[6] || q[1] != q[3] || q[5] != q[7]) break;
      const double nudge = RowNudge(*op.dst.texture);
      add(Inner(Span{std::min(q[0], q[2]) + double(d.x), std::min(q[1], q[5]) + double(d.y) - nudge,
                     std::max(q[0], q[2]) + double(d.x), std::max(q[1], q[5]) + double(d.y) - nudge}));
      break;
    }
    case Op::kImage: {
      const Texture& st = *op.src->texture;
      const SDL_Rect& s = op.src->rect;
      Span span;
      if (op.opts.blend == Blend::Copy) {
        if (Lands(op, 0, 0, s.w, s.h, &span)) add(Inner(span));
        break;
      }
      if (op.opts.blend != Blend::SourceOver || Unit(op.opts.color.a) != 255) break;
      // Filtered linearly, a pixel mixes in the texels around its sample.
      const int shrink = op.opts.filter == Filter::Linear ? -1 : 0;
      const Texture::Tiles* tiles = TilesNow(st);
      Rects solid;
      if (st.opaque) {
        solid.push_back(SDL_Rect{0, 0, st.width, st.height});
      } else if (tiles != nullptr) {
        solid = tiles->solid;
      }
      for (const SDL_Rect& r : solid) {
        double u0, v0, u1, v1;
        if (SourcePart(s, r, shrink, &u0, &v0, &u1, &v1) && Lands(op, u0, v0, u1, v1, &span)) add(Inner(span));
      }
      break;
    }
  }
  return out;
}

// The pixels the op can change: its bounds, and of a picture drawn over
// (or cut out) only where it is not empty.
Rects Shown(const Op& op) {
  const SDL_Rect box = Bounds(op);
  if (box.w <= 0 || box.h <= 0) return {};
  if (op.kind != Op::kImage || op.opts.blend == Blend::Copy) return {box};
  const Texture::Tiles* tiles = TilesNow(*op.src->texture);
  if (tiles == nullptr) return {box};
  const int grow = op.opts.filter == Filter::Linear ? 1 : 0;
  Rects out;
  for (const SDL_Rect& r : tiles->shown) {
    double u0, v0, u1, v1;
    Span span;
    if (!SourcePart(op.src->rect, r, grow, &u0, &v0, &u1, &v1)) continue;
    if (!Lands(op, u0, v0, u1, v1, &span)) return {box};
    const SDL_Rect o = Outer(span);
    SDL_Rect c;
    if (!SDL_IntersectRect(&o, &box, &c)) continue;
    out.push_back(c);
  }
  return out;
}

// The work of the last frame drawn, in pixels: blended, and replaced.
FrameWork g_work;

// Whether the op, run whole, replaces the pixels it reaches.
bool Replaces(const Op& op) {
  switch (op.kind) {
    case Op::kFill:
      return true;
    case Op::kQuad:
      return FillMode(op.mode, ToSDL(op.color)) == SDL_BLENDMODE_NONE;
    case Op::kImage:
      return ImageReplaces(*op.src->texture, op.opts);
  }
  return false;
}

// Runs ops[first..] onto the screen (within a rectangle, when one is
// given), leaving out each draw that shows nothing a later draw does not
// hide. A draw that shows is run whole: cut into clipped pieces, draws
// would cost the software GL more memory than the pixels they save.
void RunRecorded(const std::vector<Op>& ops, std::size_t first, const SDL_Rect* within) {
  std::vector<char> shows(ops.size(), 0);
  Rects hidden;
  for (std::size_t i = ops.size(); i-- > first;) {
    Rects shown = Shown(ops[i]);
    if (within != nullptr) {
      Rects in;
      for (const SDL_Rect& r : shown) {
        SDL_Rect c;
        if (SDL_IntersectRect(&r, within, &c)) in.push_back(c);
      }
      shown.swap(in);
    }
    shows[i] = !Cut(std::move(shown), hidden).empty();
    AddHidden(&hidden, Hidden(ops[i]));
  }
  for (std::size_t i = first; i < ops.size(); ++i) {
    if (!shows[i]) continue;
    const Op& op = ops[i];
    Run(op);
    SDL_Rect in = Bounds(op);
    if (within != nullptr && !SDL_IntersectRect(&in, within, &in)) continue;
    (Replaces(op) ? g_work.replaced : g_work.blended) += RectArea(in);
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
  // Per recorded draw: where its words start and the pixels it may change.
  std::vector<std::size_t> starts, last_starts;
  std::vector<SDL_Rect> boxes, last_boxes;
  // Per recorded draw: its source's tile sums, when they describe it.
  std::vector<std::shared_ptr<const Texture::Tiles>> tiles, last_tiles;
  std::uint64_t last_screen = 0, last_version = 0;
  bool ran = false;   // some of this frame's draws ran already
  bool force = false; // the screen changed outside a recording
};

Journal& J() {
  static auto* j = new Journal;
  return *j;
}

// Whether the op decides every pixel of its target whatever was there: a
// whole fill, or a picture that covers every pixel centre of the target and
// replaces (copies, or is opaque and drawn over at full strength).
bool Hides(const Op& op) {
  if (!Whole(op.dst)) return false;
  if (op.kind == Op::kFill) return true;
  if (op.kind != Op::kImage) return false;
  const GeoM& g = op.opts.geom;
  if (!ImageReplaces(*op.src->texture, op.opts) || g.b != 0 || g.c != 0) return false;
  const double w = op.src->rect.w * g.a, h = op.src->rect.h * g.d;
  const double nudge = op.opts.filter == Filter::Nearest ? RowNudge(*op.dst.texture) : 0;
  const double x0 = std::min(g.tx, g.tx + w), x1 = std::max(g.tx, g.tx + w);
  const double y0 = std::min(g.ty, g.ty + h) - nudge, y1 = std::max(g.ty, g.ty + h) - nudge;
  return x0 < 0.5 && y0 < 0.5 && x1 > op.dst.rect.w - 0.5 && y1 > op.dst.rect.h - 0.5;
}

// The first of the ops that show: the last one that hides its target hides
// all before it.
std::size_t FirstShown(const std::vector<Op>& ops) {
  for (std::size_t i = ops.size(); i-- > 0;) {
    if (Hides(ops[i])) return i;
  }
  return 0;
}

void Flush() {
  Journal& j = J();
  RunRecorded(j.pending, FirstShown(j.pending), nullptr);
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
  dt.opaque = false;
  if (j.open && &dt == j.screen.get()) {
    j.starts.push_back(j.words.size());
    j.boxes.push_back(Bounds(op));
    const Texture* st = op.src ? op.src->texture.get() : nullptr;
    j.tiles.push_back(st != nullptr && st->tiles && st->tiles->version == st->version ? st->tiles : nullptr);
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
  t->version = Mix(t->id, 0);
  ++g_live.count;
  g_live.bytes += std::int64_t(width) * height * 4;
  SDL_SetTextureScaleMode(t->tex, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(t->tex, ModeOf(Blend::SourceOver));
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
constexpr int kTile = 16;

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
  tiles->version = t.version;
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
  BeforeChange(t);
  Journal& j = J();
  if (j.open && &t == j.screen.get()) {
    if (!j.pending.empty()) Flush();
    j.words.push_back(Mix(t.id, ++g_uploads));  // a frame unlike any other
  }
  SDL_UpdateTexture(t.tex, &r, bgra.data(), r.w * 4);
  // Uploaded pixels are not compared: they make a version of their own.
  t.version = Mix(t.version, Mix(t.id, ++g_uploads));
  const bool whole = r.x == 0 && r.y == 0 && r.w == t.width && r.h == t.height;
  t.tiles = whole ? TilesOf(t, bgra) : nullptr;
  const SDL_Rect all{0, 0, t.width, t.height};
  t.opaque = whole && t.tiles->solid.size() == 1 && SDL_RectEquals(&t.tiles->solid[0], &all);
}
}  // namespace

void UploadPremultiplied(Texture& t, const SDL_Rect& r, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> px(rgba, rgba + std::size_t(r.w) * r.h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  Upload(t, r, px);
}

namespace {
// Straight RGBA to premultiplied BGRA, from one buffer to another or in place.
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
}  // namespace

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
  t->version = Mix(t->id, 0);
  return MakeImage(t, SDL_Rect{0, 0, t->width, t->height});
}

void BeginFrame(const Image& screen) {
  Journal& j = J();
  if (j.open) EndFrame(true);
  if (!screen.Valid()) return;
  j.open = true;
  j.ran = false;
  g_work = FrameWork{};
  ++j.serial;
  j.screen = screen.impl()->texture;
  j.force = j.screen->id != j.last_screen || j.screen->version != j.last_version;
  j.words.clear();
  j.starts.clear();
  j.boxes.clear();
  j.tiles.clear();
  j.pending.clear();
}

namespace {

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

// Gathers boxes into a few rectangles: a box that touches one (within a
// margin) joins it; when too many remain, the pair whose union wastes
// least is joined.
class Damage {
 public:
  void Add(SDL_Rect b) {
    if (b.w <= 0 || b.h <= 0) return;
    for (SDL_Rect& r : rects_) {
      const SDL_Rect grown{r.x - kNear, r.y - kNear, r.w + 2 * kNear, r.h + 2 * kNear};
      if (SDL_HasIntersection(&grown, &b)) {
        r = Union(r, b);
        return;
      }
    }
    rects_.push_back(b);
    if (rects_.size() > kMost) Reduce();
  }
  // Joins rectangles that came to overlap, and down to kMost.
  const std::vector<SDL_Rect>& Rects() {
    for (bool joined = true; joined;) {
      joined = false;
      for (std::size_t i = 0; i < rects_.size() && !joined; ++i) {
        for (std::size_t k = i + 1; k < rects_.size() && !joined; ++k) {
          if (SDL_HasIntersection(&rects_[i], &rects_[k])) {
            rects_[i] = Union(rects_[i], rects_[k]);
            rects_.erase(rects_.begin() + long(k));
            joined = true;
          }
        }
      }
    }
    return rects_;
  }
  long long Area() {
    long long a = 0;
    for (const SDL_Rect& r : Rects()) a += RectArea(r);
    return a;
  }

 private:
  static constexpr int kNear = 16;
  static constexpr std::size_t kMost = 4;
  void Reduce() {
    while (rects_.size() > kMost) {
      std::size_t bi = 0, bk = 1;
      long long best = -1;
      for (std::size_t i = 0; i < rects_.size(); ++i) {
        for (std::size_t k = i + 1; k < rects_.size(); ++k) {
          const long long waste = RectArea(Union(rects_[i], rects_[k])) -
                                  RectArea(rects_[i]) - RectArea(rects_[k]);
          if (best < 0 || waste < best) best = waste, bi = i, bk = k;
        }
      }
      rects_[bi] = Union(rects_[bi], rects_[bk]);
      rects_.erase(rects_.begin() + long(bk));
    }
  }
  std::vector<SDL_Rect> rects_;
};

// The words of recorded draw i of a frame.
bool SameDraw(const Journal& j, std::size_t i, std::size_t k) {
  const std::size_t a0 = j.starts[i], a1 = i + 1 < j.starts.size() ? j.starts[i + 1] : j.words.size();
  const std::size_t b0 = j.last_starts[k],
                    b1 = k + 1 < j.last_starts.size() ? j.last_starts[k + 1] : j.last_words.size();
  return a1 - a0 == b1 - b0 && std::equal(j.words.begin() + long(a0), j.words.begin() + long(a1),
                                          j.last_words.begin() + long(b0));
}

// Where draw i of this frame can give other pixels than draw i of the last
// one, when the two differ only in their source picture and both pictures
// have tile sums of one size: the tiles that differ, taken through the
// draw's geometry. False when that cannot be told.
bool NewPixelsOnly(const Journal& j, std::size_t i, SDL_Rect* out) {
  const Op& op = j.pending[i];
  const auto& a = j.tiles[i];
  const auto& b = j.last_tiles[i];
  if (op.kind != Op::kImage || !a || !b || a->width != b->width || a->height != b->height) return false;
  // The words of an image draw: kind, target, its rectangle (2), source,
  // its version, then the rest.
  constexpr std::size_t kSource = 4, kVersion = 5;
  const std::size_t a0 = j.starts[i], a1 = i + 1 < j.starts.size() ? j.starts[i + 1] : j.words.size();
  const std::size_t b0 = j.last_starts[i],
                    b1 = i + 1 < j.last_starts.size() ? j.last_starts[i + 1] : j.last_words.size();
  if (a1 - a0 != b1 - b0) return false;
  for (std::size_t w = 0; w < a1 - a0; ++w) {
    if (w != kSource && w != kVersion && j.words[a0 + w] != j.last_words[b0 + w]) return false;
  }
  const SDL_Rect& s = op.src->rect;
  int x0 = s.x + s.w, y0 = s.y + s.h, x1 = s.x, y1 = s.y;
  for (int r = s.y / kTile; r <= (s.y + s.h - 1) / kTile; ++r) {
    for (int c = s.x / kTile; c <= (s.x + s.w - 1) / kTile; ++c) {
      const std::size_t t = std::size_t(r) * a->cols + c;
      if (a->sums[t] == b->sums[t]) continue;
      x0 = std::min(x0, c * kTile);
      y0 = std::min(y0, r * kTile);
      x1 = std::max(x1, (c + 1) * kTile);
      y1 = std::max(y1, (r + 1) * kTile);
    }
  }
  *out = SDL_Rect{0, 0, 0, 0};
  if (x1 <= x0 || y1 <= y0) return true;  // the same pixels
  // Linear filtering reads a texel further.
  const int spare = op.opts.filter == Filter::Linear ? 1 : 0;
  x0 = std::max(x0 - spare, s.x) - s.x;
  y0 = std::max(y0 - spare, s.y) - s.y;
  x1 = std::min(x1 + spare, s.x + s.w) - s.x;
  y1 = std::min(y1 + spare, s.y + s.h) - s.y;
  Op part = op;
  part.src = std::make_shared<Image::Impl>(*op.src);
  part.src->rect = SDL_Rect{s.x + x0, s.y + y0, x1 - x0, y1 - y0};
  part.opts.geom.Reset();
  part.opts.geom.Translate(x0, y0);
  part.opts.geom.Concat(op.opts.geom);
  *out = Bounds(part);
  return true;
}

// Beyond this share of the screen (in fifths) a frame is drawn whole.
constexpr long long kPartShare = 4;

// Where this frame's pixels may differ from the last frame's: the draws
// after the run both frames begin with and before the run both end with,
// old and new. Elsewhere the same draws cover every pixel in the same order.
bool DamageOf(const Journal& j, Damage* damage) {
  const std::size_t n = j.starts.size(), m = j.last_starts.size();
  std::size_t head = 0;
  while (head < n && head < m && SameDraw(j, head, head)) ++head;
  std::size_t tail = 0;
  while (tail < n - head && tail < m - head && SameDraw(j, n - 1 - tail, m - 1 - tail)) ++tail;
  const long long most = RectArea(SDL_Rect{0, 0, j.screen->width, j.screen->height}) * kPartShare / 5;
  // Where a later draw that both frames share decides every pixel, a draw
  // before it changes nothing that stays: after it, both frames run the
  // same draws there or draws whose own parts are counted anyway.
  Rects same;
  auto share = [&](std::size_t k) { AddHidden(&same, Hidden(j.pending[k])); };
  auto add = [&](const SDL_Rect& box) {
    for (const SDL_Rect& r : Cut({box}, same)) damage->Add(r);
  };
  if (n == m) {
    // Draw by draw: each pixel is covered by the same draws in the same
    // order except where a draw differs.
    for (std::size_t i = n; i-- > head;) {
      if (i >= n - tail || SameDraw(j, i, i)) {
        share(i);
        continue;
      }
      SDL_Rect part;
      if (NewPixelsOnly(j, i, &part)) {
        add(part);
      } else {
        add(j.boxes[i]);
        add(j.last_boxes[i]);
      }
    }
    return damage->Area() <= most;
  }
  for (std::size_t k = n - tail; k < n; ++k) share(k);
  for (std::size_t i = head; i < n - tail; ++i) add(j.boxes[i]);
  for (std::size_t k = head; k < m - tail; ++k) add(j.last_boxes[k]);
  return damage->Area() <= most;
}

// Runs the recorded draws within each damaged rectangle only.
void FlushWithin(Damage& damage) {
  Journal& j = J();
  const std::size_t first = FirstShown(j.pending);
  for (const SDL_Rect& r : damage.Rects()) {
    g_within = Within{j.screen.get(), r};
    RunRecorded(j.pending, first, &r);
  }
  g_within = Within{};
  j.pending.clear();
  j.ran = true;
  ++j.serial;
}

}  // namespace

long long g_drawn_area = 0;
std::vector<Part> g_parts;

bool WindowKeepsFrames() { return SoftwareGL(); }

bool EndFrame(bool force) {
  Journal& j = J();
  if (!j.open) return true;
  g_drawn_area = 0;
  g_parts.clear();
  j.open = false;
  const bool same = !force && !j.force && j.words == j.last_words;
  // The screen holds the last frame's pixels (it was drawn by nothing else
  // since) when it is a texture, or the window under a GL that keeps them:
  // a frame that differs in a small part is drawn only there.
  const bool keeps = j.screen->tex != nullptr || WindowKeepsFrames();
  Damage damage;
  if (!same && !force && !j.force && !j.ran && keeps && DamageOf(j, &damage)) {
    g_drawn_area = damage.Area();
    for (const SDL_Rect& r : damage.Rects()) g_parts.push_back(Part{r.x, r.y, r.w, r.h});
    FlushWithin(damage);
  } else if (!same || j.ran) {
    // A frame partly drawn already is drawn whole, so the screen is never
    // left half old, half new.
    g_drawn_area = RectArea(SDL_Rect{0, 0, j.screen->width, j.screen->height});
    Flush();
  }
  j.pending.clear();
  std::swap(j.words, j.last_words);
  std::swap(j.starts, j.last_starts);
  std::swap(j.boxes, j.last_boxes);
  std::swap(j.tiles, j.last_tiles);
  j.last_screen = j.screen->id;
  j.last_version = j.screen->version;
  j.screen.reset();
  return !same;
}

long long LastFrameDrawnArea() { return g_drawn_area; }
FrameWork LastFrameWork() { return g_work; }
const std::vector<Part>& LastFrameParts() { return g_parts; }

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

namespace {
void CheckPixmap(const Pixmap& p) {
  if (p.width <= 0 || p.height <= 0 || p.rgba.size() != std::size_t(p.width) * p.height * 4) {
    Fault(fmt::format("image: pixmap of {}x{} with {} bytes", p.width, p.height, p.rgba.size()));
  }
}
}  // namespace

Image Image::FromPixmap(const Pixmap& p) {
  CheckPixmap(p);
  // Every pixel is uploaded next: no clearing first.
  Image img = detail::MakeImage(detail::NewTexture(p.width, p.height, false), SDL_Rect{0, 0, p.width, p.height});
  detail::UploadStraight(*img.impl_->texture, img.impl_->rect, p.rgba.data());
  return img;
}

Image Image::FromPixmap(Pixmap&& p) {
  CheckPixmap(p);
  // Every pixel is uploaded next: no clearing first.
  Image img = detail::MakeImage(detail::NewTexture(p.width, p.height, false), SDL_Rect{0, 0, p.width, p.height});
  detail::UploadStraightInPlace(*img.impl_->texture, img.impl_->rect, p.rgba);
  p = Pixmap{};
  return img;
}

bool Image::Overwrite(Pixmap& p) {
  CheckPixmap(p);
  if (!impl_ || impl_.use_count() != 1 || impl_->texture.use_count() != 1 || !detail::Whole(*impl_) ||
      impl_->rect.w != p.width || impl_->rect.h != p.height) {
    return false;
  }
  detail::UploadStraightInPlace(*impl_->texture, impl_->rect, p.rgba);
  return true;
}

Result<Image> Image::FromPNG(std::span<const std::uint8_t> png) {
  auto p = DecodePNG(png);
  if (!p) return Fail(p.error());
  return FromPixmap(std::move(*p));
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
