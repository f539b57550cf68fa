// Asks the system how a piece of the process's memory is mapped. Apart from
// the portable layer: <windows.h> defines macros (LoadImage, ...) that would
// rename the game's own functions in every test including it.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace testing_support {

// Whether the memory at p may be written, as the system maps it; nothing
// when the system does not say.
inline std::optional<bool> IsWritableMemory(const void* p) {
#ifdef _WIN32
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(p, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return std::nullopt;
  const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (info.Protect & writable) != 0;
#else
  // "start-end perms ..." per mapping.
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::string perms;
    if (!(in >> std::hex >> start >> dash >> end >> perms)) continue;
    if (at >= start && at < end) return perms.size() > 1 && perms[1] == 'w';
  }
  return std::nullopt;
#endif
}

}  // namespace testing_support
