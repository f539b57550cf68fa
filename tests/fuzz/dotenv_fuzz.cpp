// The .env parser on arbitrary bytes: never a crash, and every name it gives
// is non-empty and free of "=" and line breaks (so setting it is well formed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/dotenv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto vars = engine::ParseEnvFile(text);
  if (!vars) return 0;
  for (const auto& [name, value] : *vars) {
    if (name.empty() || name.find_first_of("=\n") != std::string::npos) std::abort();
  }
  return 0;
}
