#include "game/settings/settings.hpp"

namespace game::settings {

int Width(const Resolution& r) {
  if (r == "1280x720") return 1280;
  if (r == "2560x1440") return 2560;
  return 1920;
}

int Height(const Resolution& r) {
  if (r == "1280x720") return 720;
  if (r == "2560x1440") return 1440;
  return 1080;
}

Settings& Current() {
  static Settings current;
  return current;
}

}  // namespace game::settings
