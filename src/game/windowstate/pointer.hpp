// The pointer position the windows test their boxes against.
#pragma once

#include <cstdint>

#include "engine/input.hpp"

namespace game::windowstate {

struct Point {
  std::int64_t x = 0, y = 0;
};

// The cursor in logical screen pixels, cut to whole pixels.
inline Point Pointer() {
  double x = 0, y = 0;
  engine::CursorPosition(&x, &y);
  return {std::int64_t(x), std::int64_t(y)};
}

}  // namespace game::windowstate
