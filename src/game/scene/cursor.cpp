/*
 * Animates and draws the game's cursor. update() turns the left mouse button and the gamepad's
 * forward button into the state held in mouseTick and advances that state's animation; draw()
 * paints it where cursorPlacement() says, or not at all. The pad position and the hiding flags are
 * globals, so the result follows what a scene last published.
 */
#include "game/scene/cursor.hpp"

#include <cstdlib>
#include <cstring>

#include "engine/input.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debug.hpp"
#include "game/util/input/input.hpp"

namespace game::scene {

int cursorScale() { return settings::Current().Resolution == "1280x720" ? 1 : 2; }

engine::Result<void> cursor::load() {
  auto n = util::NewAnimation("images/ui/cursor/normal", CURSOR_ANIMATION_SPEED, true);
  if (!n) return engine::Fail(engine::Wrapf(n.error(), "failed to load normal cursor"));
  auto d = util::NewAnimation("images/ui/cursor/mousedown", CURSOR_ANIMATION_SPEED, true);
  if (!d) return engine::Fail(engine::Wrapf(d.error(), "failed to load mousedown cursor"));
  auto u = util::NewAnimation("images/ui/cursor/mouseup", CURSOR_ANIMATION_SPEED, true);
  if (!u) return engine::Fail(engine::Wrapf(u.error(), "failed to load mouseup cursor"));
  // The members are filled only once all three loads succeed, so normal alone tells update()
  // whether loading is done; a failed load is tried again on the next call.
  normal = std::move(*n);
  mousedown = std::move(*d);
  mouseup = std::move(*u);
  return {};
}

engine::Result<void> cursor::update() {
  if (!normal) {
    if (auto r = load(); !r) return r;
  }
  using engine::MouseButton;
  // A release is tested first, so it wins over a press in the same tick.
  if (engine::IsMouseButtonJustReleased(MouseButton::Left) || util::input::IsGamepadForwardJustReleased()) {
    mouseTick.Change("up");
  } else if (engine::MouseButtonPressDuration(MouseButton::Left) == 1 || util::input::IsGamepadForwardJustPressed()) {
    mouseTick.Change("down");
  }
  mouseTick.Advance(1);
  // The release animation ends by itself at 8 elapsed ticks, while "down" lasts until a release.
  if (mouseTick.GetState() == "up" && mouseTick.Elapsed() == CURSOR_MOUSEUP_DURATION) mouseTick.Change("");

  if (mouseTick.GetState() == "up") {
    mouseup->Update(1);
  } else if (mouseTick.GetState() == "down") {
    mousedown->Update(1);
  } else {
    normal->Update(1);
  }
  return {};
}

const util::Animation* cursor::current() const {
  const auto& s = mouseTick.GetState();
  const auto& a = s == "up" ? mouseup : s == "down" ? mousedown : normal;
  return a ? &*a : nullptr;
}

std::optional<CursorPlacement> cursorPlacement() {
  if (util::IsDebug()) {
    const char* hide = std::getenv("HIDE_CURSOR");
    if (hide != nullptr && std::strcmp(hide, "1") == 0) return std::nullopt;
  }
  if (isAllCursorHidden) return std::nullopt;
  // With a gamepad in use the mouse position is ignored.
  if (util::input::UsingGamepad()) {
    if (!showUniqueCursorPosition) return std::nullopt;
    return CursorPlacement{cursorX, cursorY};
  }
  double x = 0, y = 0;
  engine::CursorPosition(&x, &y);
  return CursorPlacement{static_cast<int>(x), static_cast<int>(y)};
}

void cursor::draw(engine::Image& screen) const {
  const util::Animation* anim = current();
  if (anim == nullptr) return;
  auto at = cursorPlacement();
  if (!at) return;
  const double s = cursorScale();
  engine::DrawImageOptions opts;
  opts.geom.Scale(s, s);
  // The offset grows with the scale: at 2 it is 16 / 2 * 2 = 16, so a pointer at (100, 100) puts
  // the image's corner at (84, 84).
  opts.geom.Translate(at->x - CURSOR_SIZE / 2 * s, at->y - CURSOR_SIZE / 2 * s);
  opts.color.ScaleAlpha(0.9f);
  anim->Draw(screen, opts);
}

}  // namespace game::scene
