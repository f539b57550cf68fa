#include "engine/lost_pixels.hpp"

#include "engine/redraw.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/fault.hpp"
#include "engine/image_impl.hpp"
#include "engine/log.hpp"
#include "engine/sdl_context.hpp"

namespace engine::detail {
namespace {

// Every texture that may lose its pixels, oldest first: a canvas is drawn
// again after what it may draw from.
std::map<std::uint64_t, Texture*>& Live() {
  static auto* live = new std::map<std::uint64_t, Texture*>;
  return *live;
}

bool g_keep = false;
std::uint64_t g_losses = 0;

// A new SDL texture in place of t's, as NewTexture makes them: after a
// device reset the old one is gone.
void Remake(Texture& t) {
  if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
  t.tex = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, t.width, t.height);
  if (t.tex == nullptr) {
    Fault(fmt::format("image: cannot make a {}x{} texture again: {}", t.width, t.height, SDL_GetError()));
  }
  t.scale = SDL_ScaleModeNearest;
  SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeNearest);
}

}  // namespace

bool KeepsPixels() { return g_keep; }
void SetKeepPixels(bool on) { g_keep = on; }
std::uint64_t Losses() { return g_losses; }

void Track(Texture& t, bool cleared) {
  if (!g_keep) return;
  t.restore.tracked = true;
  if (cleared) t.restore.copy.assign(std::size_t(t.width) * t.height * 4, 0);
  Live()[t.id] = &t;
}

void Untrack(const Texture& t) {
  if (t.restore.tracked) Live().erase(t.id);
}

void KeepUpload(Texture& t, const SDL_Rect& r, const std::uint8_t* bgra) {
  if (!t.restore.tracked) return;
  const std::size_t row = std::size_t(t.width) * 4;
  if (r.x == 0 && r.y == 0 && r.w == t.width && r.h == t.height) {
    t.restore.copy.assign(bgra, bgra + row * t.height);
    return;
  }
  // Onto pixels known whole only: a canvas stays one.
  if (t.restore.copy.empty()) return;
  for (int y = 0; y < r.h; ++y) {
    std::copy_n(bgra + std::size_t(y) * r.w * 4, std::size_t(r.w) * 4,
                t.restore.copy.begin() + long(std::size_t(r.y + y) * row + std::size_t(r.x) * 4));
  }
}

void DropCopy(Texture& t) {
  if (!t.restore.copy.empty()) std::vector<std::uint8_t>().swap(t.restore.copy);
}

bool HandleRenderReset(const SDL_Event& e) {
  if (e.type != SDL_RENDER_TARGETS_RESET && e.type != SDL_RENDER_DEVICE_RESET) return false;
  ++g_losses;
  SDL_Renderer* r = Renderer();
  if (r == nullptr) return true;
  // The size the window now has names the change that cost the pixels (a
  // target set would give its own size).
  SDL_SetRenderTarget(r, nullptr);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  std::vector<std::shared_ptr<Texture>> redraw;
  long given = 0, cleared = 0;
  const bool device = e.type == SDL_RENDER_DEVICE_RESET;
  for (auto& [id, t] : Live()) {
    if (device) Remake(*t);
    if (!t->restore.copy.empty()) {
      ++given;
      // The same pixels again: its version, tiles and cover still hold.
      const SDL_Rect all{0, 0, t->width, t->height};
      SDL_UpdateTexture(t->tex, &all, t->restore.copy.data(), t->width * 4);
      continue;
    }
    SDL_SetRenderTarget(r, t->tex);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    // Whatever the GPU had there: transparent instead.
    SDL_RenderClear(r);
    if (t->restore.redraw) {
      redraw.push_back(t->shared_from_this());
    } else {
      ++cleared;
    }
  }
  Logf("renderer: the GPU lost the pictures' pixels ({} at {}x{}); {} given back, {} drawn again, {} left to their "
       "owners",
       device ? "device reset" : "targets reset", ow, oh, given, redraw.size(), cleared);
  SDL_SetRenderTarget(r, nullptr);
  for (const auto& t : redraw) {
    Image img = MakeImage(t, SDL_Rect{0, 0, t->width, t->height});
    auto draw = t->restore.redraw;
    draw(img);
  }
  return true;
}

bool SettleLosses() {
  SDL_Renderer* r = Renderer();
  if (!g_keep || r == nullptr) return false;
  // A draw of no area and a flush: the renderer is used, and draws nothing.
  const SDL_Vertex none[3] = {};
  SDL_RenderGeometry(r, nullptr, none, 3, nullptr, 0);
  SDL_RenderFlush(r);
  bool lost = false;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET) == 1) {
    lost = HandleRenderReset(e) || lost;
  }
  return lost;
}

}  // namespace engine::detail

namespace engine {

void SetRedraw(const Image& img, std::function<void(Image&)> redraw) {
  if (img.Valid()) img.impl()->texture->restore.redraw = std::move(redraw);
}

}  // namespace engine
