#include "engine/fault.hpp"

#include <fmt/format.h>

namespace engine {

FaultError::FaultError(const std::string& message) : std::runtime_error(message) {}

void Fault(const std::string& message) { throw FaultError(message); }

std::string FaultReport::Text() const {
  std::string out = message;
  for (const auto& c : calls) out += fmt::format("\n{:3} {}:{} {}", c.depth, c.file, c.line, c.function);
  return out;
}

std::optional<FaultReport> Trap(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FaultError& e) {
    return FaultReport{e.what(), e.Calls()};
  } catch (const std::exception& e) {
    return FaultReport{e.what(), {}};
  } catch (...) {
    return FaultReport{"unknown fault", {}};
  }
  return std::nullopt;
}

}  // namespace engine
