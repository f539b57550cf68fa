// Window settings. They are remembered so that calls made before the window
// opens take effect when the run loop shows it.
#include <SDL.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/run.hpp"
#include "engine/sdl_context.hpp"
#include "engine/window_state.hpp"

namespace engine {
namespace {

struct WindowSettings {
  std::string title;
  std::optional<std::pair<int, int>> position;
  std::optional<std::pair<int, int>> size;
  std::optional<Pixmap> icon;
  bool fullscreen = false;
  bool cursor_hidden = false;
  // What the window was last given, to skip calls that change nothing (the
  // game sets its size and mode every tick).
  std::optional<std::pair<int, int>> applied_size;
  std::optional<bool> applied_fullscreen;
};
WindowSettings g_win;

bool HasPixels(const Pixmap& p) {
  return p.width > 0 && p.height > 0 && p.rgba.size() >= static_cast<size_t>(p.width) * p.height * 4;
}

void ApplyIcon(SDL_Window* w) {
  if (!g_win.icon) return;
  Pixmap& p = *g_win.icon;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p.rgba.data(), p.width, p.height, 32, p.width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return;
  SDL_SetWindowIcon(w, s);  // SDL keeps its own copy
  SDL_FreeSurface(s);
}

void ApplySize(SDL_Window* w) {
  if (!g_win.size || g_win.applied_size == g_win.size) return;
  SDL_SetWindowSize(w, g_win.size->first, g_win.size->second);
  g_win.applied_size = g_win.size;
}

void ApplyFullscreen(SDL_Window* w) {
  if (g_win.applied_fullscreen == g_win.fullscreen) return;
  SDL_SetWindowFullscreen(w, g_win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  g_win.applied_fullscreen = g_win.fullscreen;
}

void ApplyCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(g_win.cursor_hidden ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace

namespace detail {

void ApplyWindowSettings() {
  SDL_Window* w = Window();
  if (w == nullptr) return;
  SDL_SetWindowTitle(w, g_win.title.c_str());
  ApplySize(w);
  if (g_win.position) SDL_SetWindowPosition(w, g_win.position->first, g_win.position->second);
  ApplyIcon(w);
  ApplyFullscreen(w);
  ApplyCursor();
}

}  // namespace detail

void SetWindowTitle(const std::string& title) {
  g_win.title = title;
  if (SDL_Window* w = detail::Window()) SDL_SetWindowTitle(w, title.c_str());
}

void SetWindowPosition(int x, int y) {
  g_win.position = {x, y};
  if (SDL_Window* w = detail::Window()) SDL_SetWindowPosition(w, x, y);
}

void SetWindowSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  g_win.size = {width, height};
  if (SDL_Window* w = detail::Window()) ApplySize(w);
}

void WindowSize(int* width, int* height) {
  if (SDL_Window* w = detail::Window(); w != nullptr && !g_win.fullscreen) {
    SDL_GetWindowSize(w, width, height);
    return;
  }
  // Before the window opens, or in fullscreen: the size it has as a window.
  auto size = g_win.size.value_or(std::pair{1280, 720});
  *width = size.first;
  *height = size.second;
}

void SetWindowIcon(const std::vector<Pixmap>& icons) {
  // SDL takes one picture and scales it where the system wants others, so
  // the largest loses least.
  const Pixmap* best = nullptr;
  for (const auto& p : icons) {
    if (HasPixels(p) && (best == nullptr || p.width * p.height > best->width * best->height)) best = &p;
  }
  if (best == nullptr) return;
  g_win.icon = *best;
  if (SDL_Window* w = detail::Window()) ApplyIcon(w);
}

void SetFullscreen(bool on) {
  g_win.fullscreen = on;
  if (SDL_Window* w = detail::Window()) ApplyFullscreen(w);
}

bool IsFullscreen() { return g_win.fullscreen; }

void SetCursorHidden(bool hidden) {
  g_win.cursor_hidden = hidden;
  ApplyCursor();
}

void MonitorSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  // Before the loop the video side may not be up yet; the window it makes
  // stays hidden until the loop shows it.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !detail::InitVideo()) return;
  int display = 0;
  if (SDL_Window* w = detail::Window()) display = std::max(0, SDL_GetWindowDisplayIndex(w));
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return;
  *width = mode.w;
  *height = mode.h;
}

}  // namespace engine
