/*
 * Picks the scene and start data the game opens with. Initial asks IsDebug first and only then
 * reads INITIAL, InitialFor looks that name up in the StartPoints table, and a name without a row
 * falls back to the launch scene.
 */
#include "game/util/debug.hpp"

#include "engine/os.hpp"

namespace game::util {

bool IsDebug() {
  // The comparison is exact, so "True" or "yes" leaves the switch off, as does an unset variable.
  auto v = engine::GetEnvVar("DEBUG");
  return v && (*v == "1" || *v == "TRUE" || *v == "true" || *v == "noprint");
}

const std::vector<std::pair<std::string, StartEntry>>& StartPoints() {
  // Built at the first call and kept, so the returned reference stays valid. The start data need
  // not share the row's name: "night_3" enters night 3 with "day3".
  static const std::vector<std::pair<std::string, StartEntry>> table = {
      {"prologue", {"basic", "prologue", "", "initial"}},
      {"day_2", {"day", "2", "", "day2"}},
      {"day_3", {"day", "3", "", "day3"}},
      {"day_4_yui", {"day", "4", "", "day4_yui"}},
      {"day_4_vuze", {"day", "4", "", "day4_vuze"}},
      {"day_5_yui", {"day", "5", "", "day5_yui"}},
      {"day_5_vuze", {"day", "5", "", "day5_vuze"}},
      {"day_5_shimon", {"day", "5", "", "day5_shimon"}},
      {"day_6", {"day", "6", "", "day6"}},
      {"day_7g", {"day", "7", "7g", "day7_g"}},
      {"day_7p", {"day", "7", "7p", "day7_p"}},
      {"night_3", {"night", "3", "", "day3"}},
      {"night_6", {"night", "6", "", "night6"}},
      {"night_7g", {"night", "7", "7g", "day7_g"}},
      {"night_7p", {"night", "7", "7p", "day7_p"}},
      {"midnight_1", {"midnight", "1", "", "midnight1"}},
      {"midnight_3", {"midnight", "3", "", "day3"}},
      {"midnight_4", {"midnight", "4", "", "day4_vuze"}},
      {"midnight_6", {"midnight", "6", "", "day7_p"}},
      {"midnight_7g", {"midnight", "7", "7g", "day7_g"}},
      {"midnight_7p", {"midnight", "7", "7p", "day7_p"}},
      {"endroll", {"endroll", "", "", "initial"}},
      {"postend_suicide", {"basic", "postend_suicide", "", "day7_p"}},
      {"postend_atonement", {"basic", "postend_atonement", "", "day7_p"}},
  };
  return table;
}

StartEntry InitialFor(const std::string& name) {
  for (const auto& [key, entry] : StartPoints()) {
    if (key == name) return entry;
  }
  return {"launch", "", "", "initial"};
}

StartEntry Initial() {
  // No row has an empty name, so this yields the fallback; an unset INITIAL below takes the same
  // way.
  if (!IsDebug()) return InitialFor("");
  return InitialFor(engine::GetEnvVar("INITIAL").value_or(""));
}

}  // namespace game::util
