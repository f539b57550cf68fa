/*
 * Reads a frame note from JSON text, turning parse and type exceptions into error results so that
 * none of them reaches the caller.
 */
#include "game/tools/compile/compile.hpp"

#include <nlohmann/json.hpp>

namespace game::tools::compile {

engine::Result<Note> DecodeNote(std::string_view json) {
  try {
    auto j = nlohmann::json::parse(json);
    if (!j.is_object()) return engine::Fail(engine::Error("note is not an object"));
    Note n;
    // Null counts as absent; any other wrong type throws and lands in the handler below.
    if (auto it = j.find("Frames"); it != j.end() && !it->is_null()) n.Frames = it->get<std::vector<std::string>>();
    if (auto it = j.find("Offsets"); it != j.end() && !it->is_null()) {
      n.Offsets = it->get<std::map<std::string, std::array<int, 2>>>();
    }
    return n;
  } catch (const nlohmann::json::exception& e) {
    return engine::Fail(engine::Error(e.what()));
  }
}

}  // namespace game::tools::compile
