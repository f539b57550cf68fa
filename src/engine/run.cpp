// The run loop: fixed-rate ticks with bounded catch-up, one draw per shown
// frame, and the screen image scaled into the window with black bars (or,
// when it has the window's size, drawn straight into the window).
#include "engine/run.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio.hpp"
#include "engine/frame.hpp"
#include "engine/image_impl.hpp"
#include "engine/input_devices.hpp"
#include "engine/loop_time.hpp"
#include "engine/lost_pixels.hpp"
#include "engine/sdl_context.hpp"
#include "engine/window_state.hpp"

namespace engine {
namespace {

using Clock = detail::LoopClock;

// A frame that finds itself further behind runs this many ticks and lets the
// rest go, so a slow machine slows the game down instead of spiralling.
constexpr int kMaxTicksPerFrame = 4;

int g_tps = 30;

// The loop's time: the clock's, unless a test moves its own.
detail::LoopTime ClockTime() {
  return {[] { return Clock::now(); }, [](Clock::time_point until) { std::this_thread::sleep_until(until); }};
}
detail::LoopTime g_time = ClockTime();

// Counts events and turns them into a rate about once a second.
class RateMeter {
 public:
  void Count() {
    ++count_;
    auto now = Clock::now();
    if (count_ == 1 && start_ == Clock::time_point{}) start_ = now;
    std::chrono::duration<double> span = now - start_;
    if (span.count() >= 1.0) {
      rate_ = count_ / span.count();
      count_ = 0;
      start_ = now;
    }
  }
  double Rate() const { return rate_; }
  void Reset() { *this = RateMeter{}; }

 private:
  Clock::time_point start_{};
  int count_ = 0;
  double rate_ = 0;
};
RateMeter g_fps, g_tps_meter;

// Kept for the whole process: images must not outlive the renderer at exit.
Image& LastScreenSlot() {
  static auto* image = new Image;
  return *image;
}

// Hides the window again when a run ends, however it ends.
struct HideOnExit {
  ~HideOnExit() {
    if (SDL_Window* w = detail::Window()) SDL_HideWindow(w);
  }
};

// The screen image at the size the game asks for, kept while that holds.
// With may_be_window, a screen the size of the window is the window itself:
// no copy to present.
Image& ScreenFor(Game& game, Image* screen, bool may_be_window) {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(detail::Renderer(), &ow, &oh) != 0) SDL_GetWindowSize(detail::Window(), &ow, &oh);
  int sw = 0, sh = 0;
  game.Layout(ow, oh, &sw, &sh);
  sw = std::max(sw, 1);
  sh = std::max(sh, 1);
  const bool window = may_be_window && sw == ow && sh == oh;
  if (!screen->Valid() || screen->Width() != sw || screen->Height() != sh ||
      (detail::TextureOf(*screen, nullptr) == nullptr) != window) {
    *screen = window ? detail::WindowImage(sw, sh) : Image::New(sw, sh);
  }
  return *screen;
}

// Records one frame's drawing: true when it differs from the last frame (or
// force), with everything drawn.
bool DrawFrame(Game& game, Image& screen, bool force) {
  detail::BeginFrame(screen);
  screen.Clear();
  game.Draw(screen);
  return detail::EndFrame(force);
}

// Scales the screen image to fit the window, centred, nearest filtering; a
// screen that is the window is only presented. With fresh false the window
// still shows the last frame presented at this size, so only the parts of
// the screen the frame drew in are copied again (the same copy, clipped).
void Present(const Image& screen, bool fresh) {
  SDL_Renderer* r = detail::Renderer();
  SDL_SetRenderTarget(r, nullptr);
  if (screen.Valid() && detail::TextureOf(screen, nullptr) == nullptr) {
    detail::SetPresentTransform({0, 0, 1});
    SDL_RenderPresent(r);
    detail::EndOfPresent();
    return;
  }
  SDL_RenderSetViewport(r, nullptr);
  SDL_RenderSetClipRect(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  SDL_Rect src{};
  SDL_Texture* tex = detail::TextureOf(screen, &src);
  if (tex == nullptr || src.w <= 0 || src.h <= 0 || ow <= 0 || oh <= 0) {
    SDL_RenderClear(r);
  } else {
    double scale = std::min(static_cast<double>(ow) / src.w, static_cast<double>(oh) / src.h);
    SDL_FRect dst{static_cast<float>((ow - src.w * scale) / 2), static_cast<float>((oh - src.h * scale) / 2),
                  static_cast<float>(src.w * scale), static_cast<float>(src.h * scale)};
    const auto& parts = detail::LastFrameParts();
    const bool in_parts = !fresh && !parts.empty() && detail::WindowKeepsFrames();
    // Bars only where the screen leaves some of the window uncovered.
    if (!in_parts && (dst.x > 0.01f || dst.y > 0.01f)) SDL_RenderClear(r);
    detail::SetPresentTransform({dst.x, dst.y, scale});
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureBlendMode(tex, &blend);
    SDL_GetTextureScaleMode(tex, &mode);
    // The screen is opaque as far as the window goes: what is transparent
    // in it shows as black.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    if (in_parts) {
      for (const auto& p : parts) {
        // A pixel to spare each side: every window pixel left out samples
        // a screen pixel outside the part.
        const int x0 = int(std::floor(dst.x + (p.x - src.x) * scale)) - 1;
        const int y0 = int(std::floor(dst.y + (p.y - src.y) * scale)) - 1;
        const int x1 = int(std::ceil(dst.x + (p.x - src.x + p.w) * scale)) + 1;
        const int y1 = int(std::ceil(dst.y + (p.y - src.y + p.h) * scale)) + 1;
        const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderSetClipRect(r, &clip);
        SDL_RenderCopyF(r, tex, &src, &dst);
      }
      SDL_RenderSetClipRect(r, nullptr);
    } else {
      SDL_RenderCopyF(r, tex, &src, &dst);
    }
    SDL_SetTextureBlendMode(tex, blend);
    SDL_SetTextureScaleMode(tex, mode);
  }
  SDL_RenderPresent(r);
  detail::EndOfPresent();
}

// The end of a run: Termination is a normal end, anything else the error.
Result<void> EndOf(const Error& e) {
  if (IsTermination(e)) return {};
  return Fail(e);
}

}  // namespace

void SetTPS(int ticks_per_second) { g_tps = std::max(ticks_per_second, 1); }
int TPS() { return g_tps; }
double ActualFPS() { return g_fps.Rate(); }
double ActualTPS() { return g_tps_meter.Rate(); }

namespace detail {
void SetLoopTime(LoopTime time) { g_time = time.now && time.sleep_until ? std::move(time) : ClockTime(); }
}  // namespace detail

Result<void> RunGame(Game& game) {
  if (auto up = detail::InitVideo(); !up) return up;
  SDL_Window* window = detail::Window();
  detail::ApplyWindowSettings();
  SDL_ShowWindow(window);
  HideOnExit hide;
  // Vsync paces presenting where the driver has it; the sleep below caps
  // the rate everywhere else.
  SDL_RenderSetVSync(detail::Renderer(), 1);
  g_fps.Reset();
  g_tps_meter.Reset();

  Image screen;
  bool dirty = true;
  int presented_w = 0, presented_h = 0;  // the window's size at the last present
  auto next_tick = g_time.now();
  // After a loss: the window's pixels went with the textures', and giving
  // the pictures back takes no time from the game's ticks.
  auto lost = [&] {
    dirty = true;
    next_tick = std::max(next_tick, g_time.now());
  };
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return {};
      if (e.type == SDL_WINDOWEVENT &&
          (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        dirty = true;
      }
      if (detail::HandleRenderReset(e)) lost();
      detail::HandleInputEvent(e);
    }

    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / g_tps));
    auto now = g_time.now();
    int ticks = 0;
    while (now >= next_tick && ticks < kMaxTicksPerFrame) {
      detail::BeginInputTick();
      if (auto r = game.Update(); !r) return EndOf(r.error());
      g_tps_meter.Count();
      next_tick += period;
      ++ticks;
    }
    if (now >= next_tick) next_tick = now + period;  // let the backlog go

    // Only a tick changes what the game shows, and many ticks show the
    // same picture again: neither is drawn nor presented.
    if (ticks > 0 || dirty) {
      // A change of the window, made in an update or told by its events, is
      // taken at the renderer's next use: its loss is taken before the frame.
      if (detail::SettleLosses()) lost();
      Image& s = ScreenFor(game, &screen, true);
      int ow = 0, oh = 0;
      SDL_GetRendererOutputSize(detail::Renderer(), &ow, &oh);
      const bool fresh = dirty || ow != presented_w || oh != presented_h;
      if (DrawFrame(game, s, dirty)) {
        Present(s, fresh);
        presented_w = ow;
        presented_h = oh;
        g_fps.Count();
      }
      dirty = false;
    }
    g_time.sleep_until(next_tick);
  }
}

Result<void> StepGame(Game& game, bool draw) {
  if (auto up = InitHeadless(); !up) return up;
  static auto* screen = new Image;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    detail::HandleRenderReset(e);
    detail::HandleInputEvent(e);
  }
  detail::BeginInputTick();
  auto r = game.Update();
  if (r && draw) {
    detail::SettleLosses();
    Image& s = ScreenFor(game, screen, false);
    DrawFrame(game, s, true);
    LastScreenSlot() = s;
  }
  return r;
}

Image LastScreen() { return LastScreenSlot(); }

void Shutdown() {
  audio::CloseOutput();
  detail::CloseVideo();
  SDL_Quit();
}

}  // namespace engine
