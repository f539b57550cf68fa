// A backlog key: the section ("main" or "misc"), a hyphen and the 0-based
// index of an executed command in that section, e.g. "main-0", "misc-12".
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace game::savedata {

using ScriptKey = std::string;

inline ScriptKey NewScriptKey(std::string_view section, std::int64_t index) {
  return fmt::format("{}-{}", section, index);
}

// (section, index): split at hyphens, the first part is the section and the
// second read as a decimal number (0 when it is not one).
std::pair<std::string, std::int64_t> ParseScriptKey(std::string_view key);

}  // namespace game::savedata
