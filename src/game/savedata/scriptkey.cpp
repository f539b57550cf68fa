/*
 * Takes a backlog key apart; malformed input yields index 0 rather than an error.
 */
#include "game/savedata/scriptkey.hpp"

#include <charconv>

namespace game::savedata {

std::pair<std::string, std::int64_t> ParseScriptKey(std::string_view key) {
  std::size_t dash = key.find('-');
  std::string section(key.substr(0, dash));
  std::int64_t index = 0;
  if (dash != std::string_view::npos) {
    std::string_view rest = key.substr(dash + 1);
    rest = rest.substr(0, rest.find('-'));
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    // A partial parse counts as none: "misc-4x" gives 0, as does an overflowing number, while
    // "main-12-3" gives 12.
    if (ec != std::errc() || ptr != rest.data() + rest.size()) index = 0;
  }
  return {section, index};
}

}  // namespace game::savedata
