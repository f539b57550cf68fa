// The minigame's stage loader on arbitrary bytes: a blueprint or an error,
// never a crash; a blueprint it accepts builds a stage that runs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/state/midnight/rovezostate/rovezostate.hpp"

namespace rs = game::state::midnight::rovezostate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto b = rs::DecodeBlueprint(text, "fuzz");
  if (!b) return 0;
  auto stage = rs::newStageFromBlueprint("normal", *b);
  // A few ticks with a jump now and then: landings, turns, hazards, scroll.
  for (int i = 0; i < 40; ++i) {
    if (!stage->update(rs::Controls{i % 9 == 0, false})) break;
    (void)stage->Centimeter();
  }
  return 0;
}
