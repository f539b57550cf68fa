/*
 * Moves the two timed hazards of a stage: the boot that comes down on a touched flower and the
 * paper flicked up by a finger. updatePlayer starts a flower's timer, and updateFlower makes the
 * boot on its first tick; papers start by themselves once the runner is high enough. Boots and
 * fingers are placed from their timers' tick counts, while a flying paper adds up its own speed.
 * Their shapes go into the Space that the runner is tested against.
 */
#include <cmath>

#include "engine/random.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"

namespace game::state::midnight::rovezostate {

namespace {

constexpr sp::Vec kBoots[] = {{89, 169}, {82, 185}, {37, 185}, {19, 179}, {18, 185}, {0, 185}, {1, 0}};
constexpr sp::Vec kFinger[] = {{0, 11}, {0, 53}, {21, 59}, {48, 48}, {46, 32}, {23, 7}};
constexpr double BOOTS_WIDTH = 90;
constexpr double FINGER_WIDTH = 48;
constexpr double BOOTS_DROP = 184;

}  // namespace

sp::Shape createNewBootsPolygon(bool facingLeft, sp::Vec position) {
  std::vector<sp::Vec> pts(std::begin(kBoots), std::end(kBoots));
  if (facingLeft) {
    for (auto& p : pts) p.x = BOOTS_WIDTH - p.x;
  }
  return sp::Shape::Polygon(position, std::move(pts));
}

// Mirrored about its own width, so a finger from the right touches the
// paper's right edge as one from the left touches its left edge.
sp::Shape createNewFingerPolygon(bool facingLeft, sp::Vec position) {
  std::vector<sp::Vec> pts(std::begin(kFinger), std::end(kFinger));
  if (facingLeft) {
    for (auto& p : pts) p.x = FINGER_WIDTH - p.x;
  }
  return sp::Shape::Polygon(position, std::move(pts));
}

void Stage::updateFlower() {
  if (!FlowerMap) return;
  for (auto& [key, timer] : *FlowerMap) {
    // A finished timer stays in the map and its boot stays where tick 124 left it, about 178 units
    // above its landing place.
    if (timer.Elapsed() >= FLOWER_END) continue;
    timer.Advance(1);
    const auto t = timer.Elapsed();
    const double left = key.Cx - BOOTS_WIDTH / 2;
    double top = key.Bottom - BOOTS_DROP;
    if (t == 1) {
      Boots b;
      b.fk = key;
      b.IsFacingLeft = Player && Player->IsFacingLeft;
      sp::Shape shape = createNewBootsPolygon(b.IsFacingLeft, {left, top});
      shape.AddTags(TagBoots | TagDanger);
      b.object = Space.Add(std::move(shape));
      BootsMap[key] = b;
      CurrentBoots = key;
    }
    // Comes down in four steps: 184 units too high at tick 1, then 138, 92 and 46, and down at
    // tick 5. It stands until tick 95 and then rises by about 6 units a tick.
    if (t >= 1 && t <= 4) top -= double(5 - t) / 4 * BOOTS_DROP;
    if (t >= 95 && t <= FLOWER_END) top -= BOOTS_DROP * double(t - 95) / 30;
    // Each flower moves its own boot.
    if (auto it = BootsMap.find(key); it != BootsMap.end()) Space.SetPosition(it->second.object, {left, top});
  }
}

void Stage::updatePaper() {
  if (!Player) return;
  const auto runnerTop = std::int64_t(std::trunc(Space.At(Player->Object).Box().Top));
  for (auto& [key, paper] : PaperMap) {
    if (!paper.isLaunchStarted) {
      // y grows downwards, so a paper waits until its top is at most 30 units above the runner's:
      // with the runner's top at 500, one at 470 starts. Once started it runs on, wherever the
      // runner goes.
      if (key.InitialTop < runnerTop - 30) continue;
      paper.isLaunchStarted = true;
    }
    paper.tick.Advance(1);
    const auto t = paper.tick.Elapsed();
    updateFinger(key, paper);
    if (t == 10) FXTick.Change("rovezo_finger");
    if (t == 40) FXTick.Change("rovezo_paper");
    updatePaperFlight(paper);
  }
}

void Stage::updatePaperFlight(Paper& paper) {
  if (!paper.isLaunchStarted) return;
  const auto t = paper.tick.Elapsed();
  if (t == 40) paper.yspeed = -(5 + 3 * engine::random::Fraction());
  if (t >= 40) {
    // Gravity is added before the move. A launch at exactly -5 first moves by -4.8 and stops
    // rising 25 ticks later, at tick 64.
    paper.yspeed += 0.2;
    Space.Move(paper.object, {paper.IsFacingLeft ? -1.0 : 1.0, paper.yspeed});
  }
}

void Stage::updateFinger(const PaperKey& key, Paper& paper) {
  const auto t = paper.tick.Elapsed();
  if (t >= FINGER_END) return;
  const double y = double(key.InitialTop + PAPER_SIZE - 60);
  if (t == 1) {
    Finger f;
    f.pk = key;
    f.IsFacingLeft = double(key.InitialLeft + PAPER_SIZE / 2) >= Space.GridWidth() / 2;
    sp::Shape shape = createNewFingerPolygon(f.IsFacingLeft, {0, y});
    // The finger has no danger tag and updatePlayer does not look for its tag, so it cannot hurt
    // the runner; the paper can.
    shape.AddTags(TagFinger);
    f.object = Space.Add(std::move(shape));
    FingerMap[key] = f;
    CurrentFinger = key;
  }
  auto it = FingerMap.find(key);
  if (it == FingerMap.end()) return;
  Finger& f = it->second;
  double d = 0;
  // Slides in from 80 units away at tick 1 to under 3 at tick 30, then rests against the paper
  // through the launch at tick 40 and withdraws after tick 61.
  if (t >= 1 && t <= 30) {
    d = 80 * (1 - double(t - 1) / 30);
  } else if (t >= 41 && t <= 60) {
    f.IsShot = true;
  } else if (t >= 61) {
    d = 80 * double(t - 61) / 60;
  }
  const double x = f.IsFacingLeft ? double(key.InitialLeft + PAPER_SIZE) + d : double(key.InitialLeft) - d - 46;
  // Each paper moves its own finger.
  Space.SetPosition(f.object, {x, y});
}

}  // namespace game::state::midnight::rovezostate
