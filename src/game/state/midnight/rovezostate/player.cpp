/*
 * Advances the runner by one tick: gravity and jump set the speed, the nearby shapes are tested
 * tag by tag, and the remaining movement is applied at the end. The tests share the runner's
 * state, so their order counts: a landing clears the speed that the goal test and the final move
 * read, and a fatal landing is known before flowers and dangers are looked at. Touching a flower
 * or the giant's head starts timers that other steps of the stage act on.
 */
#include <vector>

#include "engine/log.hpp"
#include "game/platform/platform.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"
#include "game/util/debugprint/debugprint.hpp"

namespace game::state::midnight::rovezostate {

namespace {

// The screen-pixel margins of the ray casts, in units at this tick's scale.
sp::RayOptions PixelMargins() {
  const double px = 1.0 / constant::pixel::CellphoneScale();
  return sp::RayOptions{0.5 * px, 1.0 * px, 0.01 * px};
}

std::vector<sp::ShapeID> WithTag(const sp::Space& space, const std::vector<sp::ShapeID>& ids, sp::Tags t) {
  std::vector<sp::ShapeID> out;
  for (auto id : ids) {
    if (space.At(id).Has(t)) out.push_back(id);
  }
  return out;
}

}  // namespace

void Stage::loadPlayer() {
  // LoadStageFromBlueprint replaces the Space, so the runner has to be added after it for its id
  // to hold.
  sp::Shape box = sp::Shape::CentredRectangle({VIEW_WIDTH / 2.0, Height - VIEW_HEIGHT / 3.0},
                                              {RUNNER_WIDTH, RUNNER_HEIGHT});
  box.AddTags(TagPlayer);
  rovezostate::Player p;
  p.Object = Space.Add(box);
  Player = p;
}

void Stage::updatePlayer(const Controls& in) {
  if (!Player) return;
  // From the goal on the runner stands still, and nothing can kill it any more.
  if (!KilledOrihaTick.GetState().empty()) return;
  auto& p = *Player;
  const double s = constant::pixel::CellphoneScale();
  const sp::RayOptions margins = PixelMargins();

  // Added before the jump is read, so a jump starts at the full -8 and climbs 8 + 7 + ... + 1 = 36
  // units if nothing stops it.
  p.YSpeed += 1;

  if (in.WarpJustReleased) Space.SetPosition(p.Object, {5 / s, double(Height - 1800)});

  // OnGround is still the last tick's result here. The count is cleared by landing alone, so a
  // runner that ran off a ledge has both jumps left in the air.
  if (!p.Dead && in.JumpJustPressed && !IsFrozen && (p.OnGround || p.JumpCount < MAX_JUMPS)) {
    FXTick.Change("rovezo_jump");
    p.YSpeed = JUMP_SPEED;
    p.OnGround = false;
    ++p.JumpCount;
  }

  p.Movement.x = p.Dead ? 0 : (p.IsFacingLeft ? -RUN_SPEED : RUN_SPEED);

  {
    // This tick's step is already set above, so a turn at the view's edge shows in the next tick.
    auto b = Space.At(p.Object).Box();
    if (b.Right >= VIEW_WIDTH) {
      p.IsFacingLeft = true;
    } else if (b.Left <= 0) {
      p.IsFacingLeft = false;
    }
  }

  const auto near = Space.Nearby(p.Object, NEIGHBOURHOOD,
                                 TagPlatform | TagObstacle | TagOrihaHead | TagFlower | TagPaper | TagDanger);
  // A landing leaves the runner one unit above the surface. The extra unit lets the probe reach
  // across that gap, so a standing runner is found on the ground again in the next tick.
  const sp::Vec probe{0, p.YSpeed + (p.YSpeed >= 0 ? 1 : 0)};
  p.OnGround = false;

  // Landings.
  Space.LineTest(p.Object, probe, WithTag(Space, near, TagPlatform), margins, [&](const sp::LineHit& h) {
    // A rising runner passes through platforms from below.
    if (p.YSpeed < 0) return true;
    if (h.Contacts.empty() || h.Contacts.front().Normal.y >= 0) return true;
    util::debugprint::Add("intersect:", TagNames(Space.At(h.Other).GetTags()));
    // Speeds are whole numbers, so 13 is survived and 14 kills; from rest that takes a fall of 91
    // units first. This has to be tested before the speed is cleared below.
    if (p.YSpeed > FATAL_SPEED && !p.OnGround) {
      p.Dead = true;
      FXTick.Change("rovezo_collide");
    }
    p.OnGround = true;
    p.YSpeed = 0;
    p.JumpCount = 0;
    Space.Move(p.Object, {h.PushOut.x, h.PushOut.y - 1});
    return false;
  });

  // Obstacles turn the runner.
  Space.OverlapTest(p.Object, WithTag(Space, near, TagObstacle), [&](const sp::OverlapHit& h) {
    util::debugprint::Add("intersect:", TagNames(Space.At(h.Other).GetTags()));
    Space.Move(p.Object, h.Translation);
    p.Movement.x = -p.Movement.x;
    p.IsFacingLeft = !p.IsFacingLeft;
    return true;
  });

  // The goal: landing on the giant's head, at any speed.
  Space.LineTest(p.Object, probe, WithTag(Space, near, TagOrihaHead), margins, [&](const sp::LineHit& h) {
    util::debugprint::Add("intersect: orihahead", TagNames(Space.At(h.Other).GetTags()));
    if (p.YSpeed >= 0 && !h.Contacts.empty() && h.Contacts.front().Normal.y < 0) KilledOrihaTick.Change("1");
    return false;
  });

  // Flowers, rising or falling, while alive.
  Space.LineTest(p.Object, probe, WithTag(Space, near, TagFlower), margins, [&](const sp::LineHit& h) {
    util::debugprint::Add("intersect: flower", TagNames(Space.At(h.Other).GetTags()));
    if (p.Dead || !FlowerMap) return true;
    auto b = Space.At(h.Other).Box();
    FlowerKey key{b.Left + b.Width() / 2, b.Bottom};
    // The entry outlives the boot, so a flower calls its boot once and a second touch does not
    // restart it.
    if (!FlowerMap->contains(key)) {
      (*FlowerMap)[key] = tick::Tick{};
      FXTick.Change("rovezo_boots");
    }
    return true;
  });

  Space.LineTest(p.Object, probe, WithTag(Space, near, TagPaper), margins, [&](const sp::LineHit& h) {
    util::debugprint::Add("intersect: paper", TagNames(Space.At(h.Other).GetTags()));
    return true;
  });

  Space.LineTest(p.Object, probe, WithTag(Space, near, TagDanger), margins, [&](const sp::LineHit& h) {
    const auto& other = Space.At(h.Other);
    // A runner already killed by its fall in this tick earns no achievement from a boot.
    if (!p.Dead) {
      if (other.Has(TagPaper)) FXTick.Change("rovezo_collide");
      if (other.Has(TagBoots)) platform::SetAchievement("ROVEZO_SQUISHED");
    }
    p.Dead = true;
    p.Movement = {};
    p.YSpeed = 0;
    return false;
  });

  util::debugprint::Add("yspeed:", p.YSpeed);
  Space.Move(p.Object, {p.Movement.x, p.YSpeed + p.Movement.y});
}

}  // namespace game::state::midnight::rovezostate
