// The damage between two recorded frames: the draws both frames share at
// their start and end are left out, a draw whose source alone changed
// counts only the tiles that changed, and what later shared draws hide is
// cut away.
#include "engine/frame_damage.hpp"

#include <algorithm>

#include "engine/frame_cover.hpp"

namespace engine::detail {

namespace {

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

}  // namespace

void Damage::Add(SDL_Rect b) {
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

const std::vector<SDL_Rect>& Damage::Rects() {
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

long long Damage::Area() {
  long long a = 0;
  for (const SDL_Rect& r : Rects()) a += RectArea(r);
  return a;
}

void Damage::Reduce() {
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

namespace {

// Whether draw i of this frame is draw k of the last one.
bool SameDraw(const Journal& j, std::size_t i, std::size_t k) { return std::ranges::equal(j.Words(i), j.LastWords(k)); }

// Where draw i of this frame can give other pixels than draw i of the last
// one, when the two differ only in their source picture and both pictures
// have tile sums of one size: the tiles that differ, taken through the
// draw's geometry. False when that cannot be told.
bool NewPixelsOnly(const Journal& j, std::size_t i, SDL_Rect* out) {
  const Op& op = j.pending[i];
  const auto& a = j.tiles[i];
  const auto& b = j.last_tiles[i];
  if (op.kind != Op::kImage || !a || !b || a->width != b->width || a->height != b->height) return false;
  const auto now = j.Words(i), before = j.LastWords(i);
  if (now.size() != before.size()) return false;
  for (std::size_t w = 0; w < now.size(); ++w) {
    if (w != DrawWords::kSource && w != DrawWords::kSourceVersion && now[w] != before[w]) return false;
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

}  // namespace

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

}  // namespace engine::detail
