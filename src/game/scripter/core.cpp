/*
 * Turns backlog keys and skit IDs into numbers with script::ParseDecimal; a bad key is a fault,
 * while a bad skit ID comes back as an error.
 */
#include "game/scripter/core.hpp"

#include "engine/log.hpp"
#include "game/script/row.hpp"

namespace game::scripter {

std::int64_t KeyPosition(const savedata::ScriptKey& key, std::int64_t size, std::string_view script) {
  std::size_t dash = key.find('-');
  if (dash == std::string::npos) engine::Fault(fmt::format("invalid backlog key {} for script {}", key, script));
  // Only the first dash splits, so "main--1" parses as -1 and is left to the range check below.
  auto pos = script::ParseDecimal(std::string_view(key).substr(dash + 1));
  if (!pos) engine::Fault(fmt::format("invalid backlog key {} for script {}", key, script));
  if (*pos < 0 || *pos >= size) {
    engine::Fault(fmt::format("backlog key {} is outside script {} ({} commands)", key, script, size));
  }
  return *pos;
}

void Watch(std::string_view script) {
  engine::Logf("failed to get debug path so watch disabled: {}", "DebugPath is not available in release build");
}

engine::Result<std::int64_t> LeadingNumber(std::string_view id) {
  std::size_t n = 0;
  while (n < id.size() && id[n] >= '0' && id[n] <= '9') ++n;
  if (n == 0) return engine::Fail(engine::Errorf("skit id \"{}\" does not begin with a number", id));
  // Digits alone can still fail here, when they exceed the signed 64-bit range.
  return script::ParseDecimal(id.substr(0, n));
}

}  // namespace game::scripter
