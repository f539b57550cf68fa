// Overlay steps that touch the engine (input, frame rate, debug text).
#include "engine/graphics.hpp"
#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"

namespace game::util::debugprint {

void Update() {
  double x = 0, y = 0;
  engine::CursorPosition(&x, &y);
  UpdateWith(x, y, engine::ActualFPS(), DebugToggleHideSpoilerMode());
}

void Draw(engine::Image& screen) {
  if (!IsDebug() || Mode() != DebugPrintModePrint) return;
  const auto& lines = Lines();
  for (std::size_t i = 0; i < lines.size(); ++i) screen.DebugPrint(lines[i], 0, int(20 * i));
}

}  // namespace game::util::debugprint
