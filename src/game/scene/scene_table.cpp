#include <fmt/format.h>

#include <functional>
#include <map>

#include "engine/fault.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/scene.hpp"

namespace game::scene {

namespace {
using Factory = std::function<std::unique_ptr<Scene>(const std::string& id, const std::string& variant)>;

// Every scene name of the game with the object it makes. A name whose scene
// type is not built yet is absent and faults like an unknown one.
const std::map<std::string, Factory>& Table() {
  static const std::map<std::string, Factory> table = {
      {"basic", [](const std::string& id, const std::string&) { return std::make_unique<Basic>(id); }},
  };
  return table;
}
}  // namespace

std::unique_ptr<Scene> MakeScene(const std::string& name, const std::string& id, const std::string& variant) {
  const auto& table = Table();
  auto it = table.find(name);
  if (it == table.end()) engine::Fault(fmt::format("no such scene: {} {}", name, id));
  return it->second(id, variant);
}

}  // namespace game::scene
