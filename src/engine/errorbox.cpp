/*
 * Shows an error in a modal box, or prints it to standard error when no display is found or the
 * box itself fails.
 */
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/run.hpp"
#include "engine/sdl_context.hpp"

namespace engine {
namespace {

bool IsHeadlessDriver(const char* name) {
  // A null name, as from an unset variable or hint, counts as not headless, so the later checks
  // decide.
  return name != nullptr && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0);
}

// A modal box with nobody to see it would wait for ever, so without a
// display the message goes to standard error instead.
bool DisplayAvailable() {
  if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER")) || IsHeadlessDriver(SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
    return false;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    // Once video is up, the driver in use and its display count decide, not DISPLAY or
    // WAYLAND_DISPLAY.
    return !IsHeadlessDriver(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
  }
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set but empty counts as unset; either one is enough.
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
#endif
}

void ToStderr(const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
}

}  // namespace

void ShowErrorBox(const std::string& title, const std::string& message) {
  if (!DisplayAvailable()) {
    ToStderr(title, message);
    return;
  }
  SDL_Window* parent = detail::Window();
  // A window that is not shown is dropped as parent, so the box stands on its own.
  if (parent != nullptr && (SDL_GetWindowFlags(parent) & SDL_WINDOW_SHOWN) == 0) parent = nullptr;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), parent) != 0) {
    ToStderr(title, message);
  }
}

}  // namespace engine
