// The save-file decoder on arbitrary bytes; whatever decodes must encode and
// decode again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/savedata/savedata.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  game::savedata::Data record;
  if (!game::savedata::Decode(text, record)) return 0;
  const std::string once = game::savedata::Encode(record);
  game::savedata::Data again;
  if (!game::savedata::Decode(once, again)) std::abort();
  if (game::savedata::Encode(again) != once) std::abort();
  return 0;
}
