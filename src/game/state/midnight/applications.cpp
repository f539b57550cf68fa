// The phone's applications. Until an application has its own screens, its
// screen is an empty display whose back footer returns to the home screen.
#include "game/state/midnight/midnight.hpp"
#include "game/util/uitext.hpp"

namespace game::state::midnight {

namespace {

engine::Result<void> Placeholder(Midnight& m, Level& level) {
  if (level.Footers.empty()) {
    Footer back;
    back.Label = util::GetLocalizedText("settings", "back");
    back.IsBack = true;
    level.Footers = {Footer{}, Footer{}, back};
  }
  m.handleDisplayInput();
  return {};
}

}  // namespace

engine::Result<void> Midnight::updateMail(Level& level) { return Placeholder(*this, level); }
engine::Result<void> Midnight::updateCall(Level& level) { return Placeholder(*this, level); }
engine::Result<void> Midnight::updateNews(Level& level) { return Placeholder(*this, level); }
engine::Result<void> Midnight::updateROdov(Level& level) { return Placeholder(*this, level); }
engine::Result<void> Midnight::updateDictionary(Level& level) { return Placeholder(*this, level); }

}  // namespace game::state::midnight
