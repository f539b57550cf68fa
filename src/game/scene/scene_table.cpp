/*
 * Turns a scene name into a freshly made scene object by finding the name in a fixed map of small
 * factory functions. MakeScene is the way in and reads the map through Table, which builds it once
 * and then hands out the same one. Nothing is kept between calls, so asking twice for one name
 * gives two separate objects, each owned by its caller.
 */
#include <fmt/format.h>

#include <functional>
#include <map>

#include "engine/fault.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/day.hpp"
#include "game/scene/demoend.hpp"
#include "game/scene/endroll.hpp"
#include "game/scene/intro.hpp"
#include "game/scene/launch.hpp"
#include "game/scene/midnight.hpp"
#include "game/scene/night.hpp"
#include "game/scene/preface.hpp"
#include "game/scene/scene.hpp"
#include "game/scene/title.hpp"

namespace game::scene {

namespace {
using Factory = std::function<std::unique_ptr<Scene>(const std::string& id, const std::string& variant)>;

// Every scene name of the game with the object it makes. A name whose scene
// type is not built yet is absent and faults like an unknown one.
const std::map<std::string, Factory>& Table() {
  // Built at the first call, so it does not depend on the start-up order of other globals. An
  // unnamed parameter marks a value the scene never gets: only "night" receives the variant, and
  // "title" ignores the id too.
  static const std::map<std::string, Factory> table = {
      {"basic", [](const std::string& id, const std::string&) { return std::make_unique<Basic>(id); }},
      {"day", [](const std::string& id, const std::string&) { return std::make_unique<Day>(id); }},
      {"midnight", [](const std::string& id, const std::string&) { return std::make_unique<Midnight>(id); }},
      {"launch", [](const std::string&, const std::string&) { return std::make_unique<Launch>(); }},
      {"preface", [](const std::string&, const std::string&) { return std::make_unique<Preface>(); }},
      {"intro", [](const std::string&, const std::string&) { return std::make_unique<Intro>(); }},
      {"title", [](const std::string&, const std::string&) { return std::make_unique<Title>(); }},
      {"endroll", [](const std::string&, const std::string&) { return std::make_unique<Endroll>(); }},
      {"demoend", [](const std::string&, const std::string&) { return std::make_unique<DemoEnd>(); }},
      {"night", [](const std::string& id, const std::string& variant) { return std::make_unique<Night>(id, variant); }},
      {"exhibitionend", [](const std::string&, const std::string&) { return std::make_unique<ExhibitionEndScene>(); }},
  };
  return table;
}
}  // namespace

std::unique_ptr<Scene> MakeScene(const std::string& name, const std::string& id, const std::string& variant) {
  const auto& table = Table();
  auto it = table.find(name);
  // The fault has to leave the function, as the iterator is end() here and must not be
  // dereferenced. A slot load traps it and refuses the record.
  if (it == table.end()) engine::Fault(fmt::format("no such scene: {} {}", name, id));
  return it->second(id, variant);
}

}  // namespace game::scene
