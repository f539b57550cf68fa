// The settings decoder on arbitrary bytes; what decodes encodes stably.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = game::settings::Decode(text);
  if (!settings) return 0;
  auto again = game::settings::Decode(game::settings::Encode(*settings));
  if (!again || !(*again == *settings)) std::abort();
  return 0;
}
