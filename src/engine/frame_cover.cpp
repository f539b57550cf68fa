// What a draw hides and shows. A recorded frame is drawn with what each
// draw can change worked out: the parts of a picture that are empty change
// nothing, the parts where a later draw covers every pixel are hidden. A
// draw left with nothing is not run; the damage of a changed frame leaves
// out what later draws shared by both frames hide.
#include "engine/frame_cover.hpp"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Beyond this many pieces a draw is not cut further: drawing more than is
// needed costs time, never pixels.
constexpr std::size_t kMostPieces = 16;
constexpr std::size_t kMostHidden = 12;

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

}  // namespace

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

namespace {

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
  return t.frame.TilesCurrent() ? t.frame.tiles.get() : nullptr;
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

}  // namespace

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
      if (st.frame.opaque) {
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

}  // namespace engine::detail
