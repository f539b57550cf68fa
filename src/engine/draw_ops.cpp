// Running a draw on the GPU: blend modes, the render target and its clip,
// vertex colours (with the extra passes of a brightening scale), and the
// pixels an op may reach. What a recorded frame does with ops lives in
// frame.cpp.
#include "engine/draw_ops.hpp"

#include <algorithm>
#include <cmath>

#include "engine/fault.hpp"
#include "engine/sdl_context.hpp"

namespace engine::detail {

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

namespace {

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

}  // namespace

// Makes dst the render target, clipped to its rectangle when it is a part of
// its texture. SDL skips the switch when the target is already current, so
// runs of draws onto one image stay in one batch.
Within g_within;

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

bool Whole(const Image::Impl& img) {
  const SDL_Rect& r = img.rect;
  return r.x == 0 && r.y == 0 && r.w == img.texture->width && r.h == img.texture->height;
}

namespace {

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

}  // namespace

// An opaque source drawn over at full strength replaces what is there: the
// same pixels without reading them (far cheaper on a software GL).
bool ImageReplaces(const Texture& src, const DrawImageOptions& opts) {
  return opts.blend == Blend::Copy ||
         (opts.blend == Blend::SourceOver && src.frame.opaque && Unit(opts.color.a) == 255);
}

namespace {

void RunDrawImage(const Image::Impl& dst, const Image::Impl& src, const DrawImageOptions& opts) {
  const Texture& st = *src.texture;
  SDL_Renderer* r = NeedRenderer();
  SDL_ScaleMode want = opts.filter == Filter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
  if (st.scale != want) {
    // SDL applies a scale mode at once, also to draws still queued.
    SDL_RenderFlush(r);
    SDL_SetTextureScaleMode(st.tex, want);
    const_cast<Texture&>(st).scale = want;
    // SDL's Direct3D 9 renderer gives the GPU a texture's filter only as it
    // binds the texture, and keeps it bound from one draw to the next: a
    // draw with no texture (of no area) makes the next one bind it again.
    const SDL_Vertex none[3] = {};
    SDL_RenderGeometry(r, nullptr, none, 3, nullptr, 0);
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

}  // namespace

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

long long RectArea(const SDL_Rect& r) { return (long long)(r.w) * r.h; }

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

}  // namespace engine::detail
