/*
 * Fills the five shared interface sounds from their OGG files by walking a table that pairs each
 * sound with its path.
 */
#include "game/fx/fx.hpp"

#include <string_view>

namespace game::fx {

util::FX Hover;
util::FX Submit;
util::FX Select;
util::FX Cancel;
util::FX Skip;
bool IsLoaded = false;

engine::Result<void> Load() {
  struct Entry {
    util::FX* fx;
    std::string_view path;
  };
  const Entry entries[] = {
      {&Hover, "fx/ui_hover.ogg"},   {&Submit, "fx/ui_submit.ogg"}, {&Select, "fx/ui_select.ogg"},
      {&Cancel, "fx/ui_cancel.ogg"}, {&Skip, "fx/ui_skip.ogg"},
  };
  for (const auto& e : entries) {
    auto loaded = util::LoadFXFromOGG(e.path);
    // Sounds assigned before a failure stay assigned, while IsLoaded keeps its value.
    if (!loaded) return engine::Fail(loaded.error());
    *e.fx = std::move(*loaded);
  }
  IsLoaded = true;
  return {};
}

}  // namespace game::fx
