// The global progress decoder on arbitrary bytes; what decodes encodes stably.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/savedata/global/global.hpp"

// Bytes the decoder refuses end the run quietly. For the rest, the first encoding is the
// reference: it must decode again and encode to the same bytes, or the process aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto global = game::savedata::global::Decode(text);
  if (!global) return 0;
  const std::string bytes = game::savedata::global::Encode(*global);
  auto again = game::savedata::global::Decode(bytes);
  if (!again || game::savedata::global::Encode(*again) != bytes) std::abort();
  return 0;
}
