/*
 * Keeps polygons in a uniform grid and reports which are near a shape, which its motion rays cross
 * and which overlap it. Add and SetPosition file an id in the cells its bounding box covers, and
 * the shape remembers that cell range so it can be taken out again. Nearby reads the cells, while
 * LineTest and OverlapTest check just the ids the caller passes in. Both tests report through a
 * callback and move nothing themselves.
 */
#include "game/util/space/space.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/fault.hpp"

namespace game::util::space {

namespace {

// Andrew's monotone chain; collinear points dropped.
std::vector<Vec> ConvexHull(std::vector<Vec> p) {
  // Sorting by x, then y, gives the chain its left-to-right order and puts equal points side by
  // side, which unique needs.
  std::sort(p.begin(), p.end(), [](Vec a, Vec b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3) return p;
  std::vector<Vec> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && (h[k - 1] - h[k - 2]).Cross(p[i] - h[k - 2]) <= 0) --k;
    h[k++] = p[i];
  }
  // The second chain runs back from the last point. t stops it from popping points that belong to
  // the first chain.
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && (h[k - 1] - h[k - 2]).Cross(p[i - 1] - h[k - 2]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The start point was stored again at the end and is cut off here. Three points on a line come
  // out as two, which OverlapTest skips as having no area.
  h.resize(k - 1);
  return h;
}

int ClampCell(double v, int n) {
  if (!(v >= 0)) return 0;  // also NaN
  // Compared as a double before the cast, because converting a value outside the range of int is
  // undefined.
  if (v >= double(n - 1)) return n - 1;
  return int(v);
}

}  // namespace

Shape Shape::Rectangle(Vec topLeft, Vec size) {
  Vec c{topLeft.x + size.x / 2, topLeft.y + size.y / 2};
  return CentredRectangle(c, size);
}

Shape Shape::CentredRectangle(Vec centre, Vec size) {
  double hw = size.x / 2, hh = size.y / 2;
  return Polygon(centre, {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}});
}

Shape Shape::Polygon(Vec position, std::vector<Vec> points) {
  Shape s;
  s.position_ = position;
  s.points_ = std::move(points);
  s.Prepare();
  return s;
}

void Shape::Prepare() {
  const std::size_t n = points_.size();
  // Shoelace sum: positive for points that run clockwise on screen, where
  // (dy, -dx) of an edge points out of the shape.
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) area += points_[i].Cross(points_[(i + 1) % n]);
  const double sign = area < 0 ? -1 : 1;
  normals_.assign(n, Vec{});
  for (std::size_t i = 0; i < n; ++i) {
    Vec d = points_[(i + 1) % n] - points_[i];
    // The top edge of a rectangle of width w has d = (w, 0), which gives (0, -1), up on screen. A
    // zero-length edge keeps a zero normal, so LineTest casts no rays from it.
    normals_[i] = Vec{d.y, -d.x}.Unit() * sign;
  }
  hull_ = ConvexHull(points_);
  local_ = {};
  if (n > 0) {
    local_ = {points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (auto p : points_) {
      local_.Left = std::min(local_.Left, p.x);
      local_.Top = std::min(local_.Top, p.y);
      local_.Right = std::max(local_.Right, p.x);
      local_.Bottom = std::max(local_.Bottom, p.y);
    }
  }
}

Bounds Shape::Box() const {
  return {position_.x + local_.Left, position_.y + local_.Top, position_.x + local_.Right, position_.y + local_.Bottom};
}

Space::Space(double width, double height, double cellWidth, double cellHeight) : cellW_(cellWidth), cellH_(cellHeight) {
  if (!(cellWidth > 0) || !(cellHeight > 0)) engine::Fault("collision space: cell size must be positive");
  // The grid is kept small and at least one cell: sizes come from data files.
  constexpr double kMaxCells = 1 << 20;
  // Width 100 with cells of 30 gives 4 columns. The clamp comes before the cast to int, so a huge
  // quotient can't overflow it.
  cols_ = int(std::clamp(std::ceil(width / cellWidth), 1.0, kMaxCells));
  // Rows get what the columns leave of the cell budget, so the columns must be settled first.
  rows_ = int(std::clamp(std::ceil(height / cellHeight), 1.0, kMaxCells / cols_));
  cells_.assign(std::size_t(cols_) * std::size_t(rows_), {});
}

const Shape& Space::At(ShapeID id) const {
  if (id < 0 || std::size_t(id) >= shapes_.size()) engine::Fault("collision space: no shape " + std::to_string(id));
  return shapes_[std::size_t(id)];
}

void Space::CellRange(const Bounds& b, int* c0, int* r0, int* c1, int* r1) const {
  *c0 = ClampCell(std::floor(b.Left / cellW_), cols_);
  *c1 = ClampCell(std::floor(b.Right / cellW_), cols_);
  *r0 = ClampCell(std::floor(b.Top / cellH_), rows_);
  *r1 = ClampCell(std::floor(b.Bottom / cellH_), rows_);
}

void Space::File(ShapeID id) {
  Shape& s = shapes_[std::size_t(id)];
  CellRange(s.Box(), &s.c0_, &s.r0_, &s.c1_, &s.r1_);
  for (int r = s.r0_; r <= s.r1_; ++r) {
    for (int c = s.c0_; c <= s.c1_; ++c) {
      auto& cell = cells_[std::size_t(r) * cols_ + c];
      // Inserting in order keeps the cell ascending, which the binary search in Unfile relies on.
      cell.insert(std::upper_bound(cell.begin(), cell.end(), id), id);
    }
  }
}

// Uses the cell range stored by File, not the current box: SetPosition has already changed the
// position when it calls this.
void Space::Unfile(ShapeID id) {
  const Shape& s = shapes_[std::size_t(id)];
  for (int r = s.r0_; r <= s.r1_; ++r) {
    for (int c = s.c0_; c <= s.c1_; ++c) {
      auto& cell = cells_[std::size_t(r) * cols_ + c];
      auto it = std::lower_bound(cell.begin(), cell.end(), id);
      if (it != cell.end() && *it == id) cell.erase(it);
    }
  }
}

ShapeID Space::Add(Shape s) {
  auto id = ShapeID(shapes_.size());
  shapes_.push_back(std::move(s));
  File(id);
  return id;
}

void Space::SetPosition(ShapeID id, Vec p) {
  // Called only for its range check; it returns a const reference, so the writable one is taken
  // separately.
  At(id);
  Shape& s = shapes_[std::size_t(id)];
  s.position_ = p;
  int c0, r0, c1, r1;
  CellRange(s.Box(), &c0, &r0, &c1, &r1);
  // Still in the same cells, so the grid entries remain right and only the position had to change.
  if (c0 == s.c0_ && r0 == s.r0_ && c1 == s.c1_ && r1 == s.r1_) return;
  // Unfile has to come first, since File overwrites the stored range that Unfile reads.
  Unfile(id);
  File(id);
}

std::vector<ShapeID> Space::Nearby(ShapeID id, int widen, Tags filter) const {
  const Shape& s = At(id);
  const int c0 = std::max(0, s.c0_ - widen), c1 = std::min(cols_ - 1, s.c1_ + widen);
  const int r0 = std::max(0, s.r0_ - widen), r1 = std::min(rows_ - 1, s.r1_ + widen);
  std::vector<ShapeID> out;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      for (ShapeID o : cells_[std::size_t(r) * cols_ + c]) {
        if (o != id && shapes_[std::size_t(o)].Has(filter)) out.push_back(o);
      }
    }
  }
  // A shape that spans several cells was collected once per cell. Sorting brings the copies
  // together and restores insertion order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void Space::LineTest(ShapeID id, Vec motion, std::span<const ShapeID> others, const RayOptions& opt,
                     const std::function<bool(const LineHit&)>& f) const {
  const Shape& me = At(id);
  const Vec dir = motion.Unit();
  struct Ray {
    Vec start, end;
  };
  std::vector<Ray> rays;
  const std::size_t n = me.points_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The motion isn't normalised here, so one shorter than 0.01 casts no rays at all.
    if (me.normals_[i].Dot(motion) < 0.01) continue;
    Vec a = me.WorldPoint(i), b = me.WorldPoint((i + 1) % n);
    // Two rays per edge, one near each end: an edge from x = 0 to 10 with Inset 0.5 casts from 0.5
    // and 9.5. Starting Back behind the point still finds a surface that the point has passed by
    // less than that.
    Vec along = (b - a).Unit() * opt.Inset;
    for (Vec p : {a + along, b - along}) rays.push_back({p - dir * opt.Back, p + motion});
  }

  std::vector<LineHit> hits;
  for (const Ray& ray : rays) {
    const Vec d = ray.end - ray.start;
    const double len = d.Length();
    const Bounds rb{std::min(ray.start.x, ray.end.x), std::min(ray.start.y, ray.end.y),
                    std::max(ray.start.x, ray.end.x), std::max(ray.start.y, ray.end.y)};
    for (ShapeID oid : others) {
      const Shape& o = At(oid);
      const Bounds ob = o.Box();
      // Strict comparisons keep boxes that merely touch, unlike the test in OverlapTest.
      if (ob.Right < rb.Left || ob.Left > rb.Right || ob.Bottom < rb.Top || ob.Top > rb.Bottom) continue;
      struct Crossing {
        double t;
        Contact c;
      };
      std::vector<Crossing> xs;
      const std::size_t m = o.points_.size();
      for (std::size_t j = 0; j < m; ++j) {
        const Vec a = o.WorldPoint(j), e = o.WorldPoint((j + 1) % m) - a;
        const double denom = d.Cross(e);
        if (std::abs(denom) < 1e-12) continue;  // parallel: the adjoining edges are met instead
        const Vec w = a - ray.start;
        // Solves start + d * t = a + e * u; both must lie in 0..1 for the segments to meet. From
        // (0, 0) with d = (0, 10), an edge from (-5, 4) to (5, 4) gives t = 0.4 and u = 0.5.
        const double t = w.Cross(e) / denom, u = w.Cross(d) / denom;
        if (t < 0 || t > 1 || u < 0 || u > 1) continue;
        xs.push_back({t, {ray.start + d * t, o.normals_[j]}});
      }
      if (xs.empty()) continue;
      // Nearest first; at a corner the edge facing the ray comes first.
      std::stable_sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.t < q.t; });
      // Crossings closer than 1e-9 in t count as the same corner. The more negative Normal . d
      // faces the ray more directly and moves ahead.
      for (std::size_t i = 1; i < xs.size(); ++i) {
        for (std::size_t k = i; k > 0 && xs[k].t - xs[k - 1].t < 1e-9 &&
                                xs[k].c.Normal.Dot(d) < xs[k - 1].c.Normal.Dot(d);
             --k) {
          std::swap(xs[k], xs[k - 1]);
        }
      }
      LineHit h;
      h.Other = oid;
      for (auto& x : xs) h.Contacts.push_back(x.c);
      // With a motion of 10 and Back 1 the ray is 11 long; a crossing 5 from its start gives a
      // push-out of 4.99 at the default Shorten. The lower limit of 0 stops it from pointing
      // backwards.
      h.PushOut = dir * std::max(0.0, xs.front().t * len - opt.Shorten);
      hits.push_back(std::move(h));
    }
  }
  // Hits are kept per ray and shape, so one shape can be reported more than once. Sorting puts the
  // hits of all rays in one order before the first callback.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const LineHit& p, const LineHit& q) { return p.PushOut.Length() < q.PushOut.Length(); });
  for (const auto& h : hits) {
    if (!f(h)) return;
  }
}

namespace {

// Projection of a hull onto an axis.
std::pair<double, double> Project(const std::vector<Vec>& hull, Vec pos, Vec axis) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (auto p : hull) {
    double v = (pos + p).Dot(axis);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

void AddAxes(const std::vector<Vec>& hull, std::vector<Vec>* axes) {
  for (std::size_t i = 0; i < hull.size(); ++i) {
    Vec e = hull[(i + 1) % hull.size()] - hull[i];
    // Either sign of the normal will do, because OverlapTest weighs both directions along each
    // axis.
    axes->push_back(Vec{e.y, -e.x}.Unit());
  }
}

Vec Centroid(const std::vector<Vec>& hull, Vec pos) {
  Vec c;
  for (auto p : hull) c = c + p;
  return hull.empty() ? pos : pos + c * (1.0 / double(hull.size()));
}

}  // namespace

void Space::OverlapTest(ShapeID id, std::span<const ShapeID> others,
                        const std::function<bool(const OverlapHit&)>& f) const {
  const Shape& me = At(id);
  std::vector<ShapeID> order(others.begin(), others.end());
  // Ordered by the distance between positions, not edges, and fixed before the first callback, so
  // a move made in f doesn't reorder the rest.
  std::stable_sort(order.begin(), order.end(), [&](ShapeID a, ShapeID b) {
    return (At(a).Position() - me.position_).Length() < (At(b).Position() - me.position_).Length();
  });
  for (ShapeID oid : order) {
    const Shape& o = At(oid);
    const Bounds mb = me.Box();  // the callback may have moved the shape
    const Bounds ob = o.Box();
    // Touching edges don't count as overlap, so a shape moved exactly out of another is no longer
    // reported.
    if (ob.Right <= mb.Left || ob.Left >= mb.Right || ob.Bottom <= mb.Top || ob.Top >= mb.Bottom) continue;
    if (me.hull_.size() < 3 || o.hull_.size() < 3) continue;  // no area
    std::vector<Vec> axes;
    AddAxes(me.hull_, &axes);
    AddAxes(o.hull_, &axes);
    // Per axis, the travel that takes the shape out on either side: forward
    // (its low end to the other's high end) or back (its high end to the
    // other's low end). The smaller of the two is the way out, also when one
    // range contains the other.
    double best = std::numeric_limits<double>::infinity();
    Vec bestAxis;
    bool separated = false;
    for (Vec axis : axes) {
      auto [alo, ahi] = Project(me.hull_, me.position_, axis);
      auto [blo, bhi] = Project(o.hull_, o.position_, axis);
      const double forward = bhi - alo, back = ahi - blo;
      // For ranges 0..4 and 3..10, forward is 10 and back is 1, so the way out is 1 against the
      // axis. One axis without overlap proves the hulls apart.
      if (forward <= 0 || back <= 0) {
        separated = true;
        break;
      }
      double travel = std::min(forward, back);
      Vec dir = forward < back ? axis : -axis;
      if (forward == back) {
        // Centred on this axis: out on the side of the centroids.
        dir = (Centroid(me.hull_, me.position_) - Centroid(o.hull_, o.position_)).Dot(axis) < 0 ? -axis : axis;
      }
      // On a tie the earlier axis stays, so the result follows the order of the hull edges, id's
      // own first.
      if (travel < best) {
        best = travel;
        bestAxis = dir;
      }
    }
    if (separated) continue;
    if (!f(OverlapHit{oid, bestAxis * best})) return;
  }
}

}  // namespace game::util::space
