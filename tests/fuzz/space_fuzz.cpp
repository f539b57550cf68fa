// The collision space's line and overlap tests on shapes made from arbitrary
// bytes. Properties: line hits come in order of push-out length, each no
// longer than the ray; after the push-out an overlap reports, the two shapes
// no longer overlap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/util/space/space.hpp"

namespace sp = game::util::space;

namespace {

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t Next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // Quarter units from -32 to 31.75.
  double Coord() { return double(std::int8_t(Next())) / 4; }
};

// A rectangle or a polygon of 3 to 8 points.
sp::Shape MakeShape(Bytes& in) {
  const sp::Vec pos{in.Coord(), in.Coord()};
  const std::uint8_t kind = in.Next();
  if (kind % 2 == 0) {
    const double w = 0.25 + std::abs(in.Coord()), h = 0.25 + std::abs(in.Coord());
    return sp::Shape::CentredRectangle(pos, {w, h});
  }
  std::vector<sp::Vec> pts(3 + kind / 2 % 6);
  for (auto& q : pts) q = {in.Coord(), in.Coord()};
  return sp::Shape::Polygon(pos, pts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  sp::Space space(64, 64, 8, 8);
  std::vector<sp::ShapeID> others;
  const auto me = space.Add(MakeShape(in));
  const int count = 1 + in.Next() % 4;
  for (int i = 0; i < count; ++i) others.push_back(space.Add(MakeShape(in)));

  const sp::Vec motion{in.Coord(), in.Coord()};
  const sp::RayOptions opt;
  double last = 0;
  space.LineTest(me, motion, others, opt, [&](const sp::LineHit& h) {
    const double len = h.PushOut.Length();
    if (len + 1e-9 < last) std::abort();                          // nearest first
    if (len > motion.Length() + opt.Back + 1e-9) std::abort();    // within the ray
    if (h.Contacts.empty()) std::abort();
    last = len;
    return true;
  });

  // Each overlap's push-out, taken alone, leaves the shape outside that one.
  const sp::Vec start = space.At(me).Position();
  for (auto o : others) {
    space.SetPosition(me, start);
    std::vector<sp::ShapeID> one{o};
    sp::Vec t;
    bool hit = false;
    space.OverlapTest(me, one, [&](const sp::OverlapHit& h) {
      t = h.Translation;
      hit = true;
      return false;
    });
    if (!hit) continue;
    space.Move(me, t);
    space.OverlapTest(me, one, [&](const sp::OverlapHit& h) {
      // Rounding may leave a sliver, never a real overlap.
      if (h.Translation.Length() > 1e-9) std::abort();
      return false;
    });
  }
  return 0;
}
