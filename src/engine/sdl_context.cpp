#include "engine/sdl_context.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/log.hpp"
#include "engine/lost_pixels.hpp"

namespace engine::detail {
namespace {
SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
// Set under a software GL: its frames are finished when presented, since
// nothing else waits for them and the memory of unfinished ones piles up.
void (*g_finish)() = nullptr;

// The first hardware driver that makes a renderer with render targets.
SDL_Renderer* MakeRenderer(SDL_Window* w) {
  // A driver named in SDL_RENDER_DRIVER is tried first, as SDL does.
  if (const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER); named != nullptr && *named != '\0') {
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (r != nullptr) return r;
  }
  int n = SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
    if (std::strcmp(info.name, "software") == 0) continue;
    if ((info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) continue;
    SDL_Renderer* r = SDL_CreateRenderer(w, i, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (r != nullptr) return r;
  }
  return nullptr;
}
}  // namespace

Result<void> InitVideo() {
  if (g_renderer != nullptr) return {};
  // Mesa's software GL splits each draw over a thread per core; for a
  // screen of simple quads the hand-over costs more than it gains, and
  // frames queued for its threads hold memory. Drawing on the calling
  // thread costs the least CPU and memory at the same ticks. No effect on
  // a GPU driver; a value the user set is kept.
#ifndef _WIN32
  setenv("LP_NUM_THREADS", "0", 0);
#endif
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    return Fail(Errorf("failed to initialise video: {}", SDL_GetError()));
  }
  g_window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (g_window == nullptr) return Fail(Errorf("failed to create window: {}", SDL_GetError()));
  g_renderer = MakeRenderer(g_window);
  if (g_renderer == nullptr) {
    return Fail(Errorf("failed to create an accelerated renderer: {}", SDL_GetError()));
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(g_renderer, &info) == 0) {
    Logf("renderer: {}", info.name);
    // OpenGL keeps a texture's pixels through any change of the window;
    // Direct3D drops them.
    SetKeepPixels(std::string_view(info.name).rfind("opengl", 0) != 0);
    // Under an OpenGL renderer the context is current: ask whose GL it is.
    if (std::string_view(info.name).rfind("opengl", 0) == 0) {
      using GetString = const unsigned char* (*)(unsigned);
      constexpr unsigned kGlRenderer = 0x1F01;
      auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned char* name = get != nullptr ? get(kGlRenderer) : nullptr;
      const std::string_view gl = name != nullptr ? reinterpret_cast<const char*>(name) : "";
      if (gl.find("llvmpipe") != gl.npos || gl.find("softpipe") != gl.npos) {
        g_finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
      }
    }
  }
  return {};
}

void EndOfPresent() {
  if (g_finish != nullptr) g_finish();
}

bool SoftwareGL() { return g_finish != nullptr; }

void CloseVideo() {
  if (g_renderer != nullptr) SDL_DestroyRenderer(g_renderer);
  if (g_window != nullptr) SDL_DestroyWindow(g_window);
  g_renderer = nullptr;
  g_window = nullptr;
  g_finish = nullptr;
}

SDL_Window* Window() { return g_window; }
SDL_Renderer* Renderer() { return g_renderer; }

}  // namespace engine::detail
