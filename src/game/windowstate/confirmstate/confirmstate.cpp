/*
 * Turns one tick of input into an answer: left and right move the gamepad cursor between the two
 * options, back answers no, and a forward release takes whatever is hovered.
 */
#include "game/windowstate/confirmstate/confirmstate.hpp"

#include "game/fx/fx.hpp"
#include "game/windowstate/sound.hpp"
#include "game/util/input/input.hpp"
#include "game/windowstate/pointer.hpp"

namespace game::windowstate::confirmstate {

namespace input = util::input;

namespace {
layout::day::Box WindowBox() { return {WINDOW_LEFT_X, WINDOW_TOP_Y, WINDOW_RIGHT_X, WINDOW_BOTTOM_Y}; }
}  // namespace

void Confirm::Update() {
  // Read before Advance, which moves the count on from zero.
  const bool first = tick.Elapsed() == 0;
  tick.Advance(1);
  if (first) return;

  if (input::IsLeftJustPressed() && cursorX > 0) --cursorX;
  if (input::IsRightJustPressed() && cursorX <= 0) ++cursorX;
  if (input::IsBackJustReleased()) Value = "no";
  if (!input::IsForwardJustReleased()) return;

  // Inside the window but on neither option this is empty and the question stays open; a pointer
  // release outside the window becomes "no" below.
  Value = HoveredItem();
  if (Value == "yes") {
    windowstate::Play(fx::Submit);
  } else if (Value == "no") {
    windowstate::Play(fx::Cancel);
  }
  if (input::UsingGamepad()) return;
  auto p = Pointer();
  if (!WindowBox().Contains(p.x, p.y)) {
    Value = "no";
    windowstate::Play(fx::Cancel);
  }
}

layout::day::ConfirmOption Confirm::HoveredItem() const {
  if (input::UsingGamepad()) return cursorX == 0 ? "yes" : "no";
  auto p = Pointer();
  for (const auto& [option, box] : layout::day::ConfirmOptions()) {
    if (box.Contains(p.x, p.y)) return option;
  }
  return "";
}

}  // namespace game::windowstate::confirmstate
