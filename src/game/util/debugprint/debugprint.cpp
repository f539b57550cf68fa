#include "game/util/debugprint/debugprint.hpp"

namespace game::util::debugprint {

namespace {
std::vector<std::string>& L() {
  static std::vector<std::string> lines;
  return lines;
}
}  // namespace

void Add(const std::string& line) { L().push_back(line); }
const std::vector<std::string>& Lines() { return L(); }
void Reset() { L().clear(); }

}  // namespace game::util::debugprint
