// A small 2D collision space for the phone minigame: polygons (axis-aligned
// rectangles among them) filed in square cells, each carrying a set of tag
// bits. It answers neighbourhood queries by cells, so a tick looks at the
// shapes around the runner rather than at every shape of a tall stage, and
// casts rays along a motion for landings and touches.
//
// The space is unit-agnostic: coordinates are plain doubles, y grows
// downward. Shapes are values kept in insertion order (also the drawing
// order) and named by their index; they are never removed.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace game::util::space {

struct Vec {
  double x = 0, y = 0;

  Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
  Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
  Vec operator*(double k) const { return {x * k, y * k}; }
  Vec operator-() const { return {-x, -y}; }
  double Dot(Vec o) const { return x * o.x + y * o.y; }
  double Cross(Vec o) const { return x * o.y - y * o.x; }
  double Length() const { return std::hypot(x, y); }
  // Unit length; the zero vector stays zero.
  Vec Unit() const {
    double l = Length();
    return l > 0 ? Vec{x / l, y / l} : Vec{};
  }
  bool operator==(const Vec&) const = default;
};

// Left, top, right, bottom; the edges belong to the box.
struct Bounds {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  bool operator==(const Bounds&) const = default;
};

using Tags = std::uint32_t;
using ShapeID = std::int32_t;

class Shape {
 public:
  // An axis-aligned rectangle from its top-left corner; its position is its
  // centre. Corners run clockwise on screen from the top-left.
  static Shape Rectangle(Vec topLeft, Vec size);
  // The same rectangle centred on a point.
  static Shape CentredRectangle(Vec centre, Vec size);
  // A simple polygon (convex or not, either winding) from points relative
  // to its position.
  static Shape Polygon(Vec position, std::vector<Vec> points);

  Vec Position() const { return position_; }
  Bounds Box() const;
  Tags GetTags() const { return tags_; }
  bool Has(Tags t) const { return (tags_ & t) != 0; }
  void AddTags(Tags t) { tags_ |= t; }
  // Points relative to the position, as given.
  const std::vector<Vec>& Points() const { return points_; }
  // Outward unit normal of the edge from point i to point i+1, whatever the
  // winding.
  Vec Normal(std::size_t i) const { return normals_[i]; }
  Vec WorldPoint(std::size_t i) const { return position_ + points_[i]; }

 private:
  friend class Space;
  void Prepare();

  Vec position_;
  std::vector<Vec> points_;
  std::vector<Vec> normals_;
  std::vector<Vec> hull_;  // convex hull, relative, for the overlap test
  Bounds local_;           // bounds of the points, relative
  Tags tags_ = 0;
  int c0_ = 0, r0_ = 0, c1_ = -1, r1_ = -1;  // cells it is filed in
};

struct Contact {
  Vec Point;
  Vec Normal;  // outward normal of the crossed edge of the other shape
};

struct LineHit {
  std::vector<Contact> Contacts;  // nearest to the ray's start first
  ShapeID Other = -1;
  Vec PushOut;  // from the ray's start to the nearest crossing, less the shortening
};

struct OverlapHit {
  ShapeID Other = -1;
  Vec Translation;  // the shortest move that takes the shape out of Other
};

// How rays are cast from a shape's leading edges, in the space's units.
struct RayOptions {
  double Inset = 0.5;     // ray points moved inward along their edge
  double Back = 1;        // rays start this far behind their point
  double Shorten = 0.01;  // push-outs stop this short of the crossing
};

class Space {
 public:
  Space() = default;
  // Cells of cellWidth x cellHeight; the grid holds width and height divided
  // by the cell size, rounded up. Shapes beyond the grid are filed in its
  // border cells.
  Space(double width, double height, double cellWidth, double cellHeight);

  int Columns() const { return cols_; }
  int Rows() const { return rows_; }
  // Width of the grid: whole columns times the cell width.
  double GridWidth() const { return cols_ * cellW_; }

  ShapeID Add(Shape s);
  std::size_t Size() const { return shapes_.size(); }
  const Shape& At(ShapeID id) const;
  const std::vector<Shape>& Shapes() const { return shapes_; }

  void SetPosition(ShapeID id, Vec p);
  void Move(ShapeID id, Vec delta) { SetPosition(id, At(id).Position() + delta); }

  // The shapes filed in the cells that id touches, widened by `widen` cells
  // on every side, carrying any bit of filter, id itself excluded; in
  // insertion order.
  std::vector<ShapeID> Nearby(ShapeID id, int widen, Tags filter) const;

  // Casts rays from id's edges that face the motion (normal . motion >=
  // 0.01) and hands the hits to f in order of push-out length until f
  // answers false.
  void LineTest(ShapeID id, Vec motion, std::span<const ShapeID> others, const RayOptions& opt,
                const std::function<bool(const LineHit&)>& f) const;

  // Hands every shape of others that overlaps id with a positive area to f,
  // nearest position first, with the translation that separates them; ends
  // when f answers false. The translation is computed on convex hulls.
  void OverlapTest(ShapeID id, std::span<const ShapeID> others,
                   const std::function<bool(const OverlapHit&)>& f) const;

 private:
  void CellRange(const Bounds& b, int* c0, int* r0, int* c1, int* r1) const;
  void File(ShapeID id);
  void Unfile(ShapeID id);

  double cellW_ = 1, cellH_ = 1;
  int cols_ = 1, rows_ = 1;
  std::vector<Shape> shapes_;
  std::vector<std::vector<ShapeID>> cells_;  // row-major, ids ascending
};

}  // namespace game::util::space
