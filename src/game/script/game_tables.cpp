/*
 * Answers whether an id is a known speaker, face or candidate by searching the resource tables on
 * each call, keeping no copy of them.
 */
#include "game/script/game_tables.hpp"

#include <string>

#include "game/resource/resource.hpp"

namespace game::script {

namespace {
class ResourceTables : public Tables {
 public:
  bool IsSpeaker(std::string_view id) const override { return resource::AllSpeakers().count(std::string(id)) > 0; }
  bool IsFace(std::string_view id) const override { return resource::AllFaces().count(std::string(id)) > 0; }
  bool IsCandidate(std::string_view id) const override {
    return resource::AllCandidates().count(std::string(id)) > 0;
  }
};
}  // namespace

// The object has no state, so one serves every caller.
const Tables& GameTables() {
  static const ResourceTables tables;
  return tables;
}

}  // namespace game::script
