// The CSV reader on arbitrary bytes: records or errors, never a crash.
#include <cstddef>
#include <cstdint>

#include "game/util/csv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  game::util::CsvReader reader(std::span<const std::uint8_t>(data, size));
  for (int i = 0; i < 100000; ++i) {
    auto record = reader.Read();
    if (!record) break;
  }
  return 0;
}
