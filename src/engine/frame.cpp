// The recorded frame: draws onto the screen are kept as ops and run at the
// frame's end (or earlier, when something they read would change), the
// draws nothing shows are left out, and a frame like the last is not drawn
// again or drawn only where it differs. What a draw hides is in
// frame_cover.cpp, the damage between frames in frame_damage.cpp.
#include "engine/frame.hpp"

#include <algorithm>
#include <bit>

#include "engine/frame_cover.hpp"
#include "engine/frame_damage.hpp"
#include "engine/frame_journal.hpp"
#include "engine/lost_pixels.hpp"
#include "engine/sdl_context.hpp"

namespace engine::detail {

namespace {

// The work of the last frame drawn, in pixels: blended, and replaced.
FrameWork g_work;

// Runs ops[first..] onto the screen (within a rectangle, when one is
// given), leaving out each draw that shows nothing a later draw does not
// hide. A draw that shows is run whole: cut into clipped pieces, draws
// would cost the software GL more memory than the pixels they save.
void RunRecorded(const std::vector<Op>& ops, std::size_t first, const SDL_Rect* within) {
  std::vector<char> shows(ops.size(), 0);
  Rects hidden;
  for (std::size_t i = ops.size(); i-- > first;) {
    Rects shown = Shown(ops[i]);
    if (within != nullptr) {
      Rects in;
      for (const SDL_Rect& r : shown) {
        SDL_Rect c;
        if (SDL_IntersectRect(&r, within, &c)) in.push_back(c);
      }
      shown.swap(in);
    }
    shows[i] = !Cut(std::move(shown), hidden).empty();
    AddHidden(&hidden, Hidden(ops[i]));
  }
  for (std::size_t i = first; i < ops.size(); ++i) {
    if (!shows[i]) continue;
    const Op& op = ops[i];
    Run(op);
    SDL_Rect in = Bounds(op);
    if (within != nullptr && !SDL_IntersectRect(&in, within, &in)) continue;
    (Replaces(op) ? g_work.replaced : g_work.blended) += RectArea(in);
  }
}

// The words of ops (laid out as DrawWords says): sources enter by identity
// and version.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint64_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t Pair(int a, int b) { return std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b); }
void AppendRect(const SDL_Rect& r, std::vector<std::uint64_t>* w) {
  w->push_back(Pair(r.x, r.y));
  w->push_back(Pair(r.w, r.h));
}
std::uint64_t Bits(Color c) { return c.r | c.g << 8 | c.b << 16 | std::uint64_t(c.a) << 24; }

void AppendWords(const Op& op, std::vector<std::uint64_t>* w) {
  using W = DrawWords;
  const std::size_t at = w->size();
  w->resize(at + (op.kind == Op::kImage ? W::kImageHead : W::kHead));
  auto put = [&](std::size_t k, std::uint64_t v) { (*w)[at + k] = v; };
  put(W::kKind, op.kind);
  put(W::kTarget, op.dst.texture->id);
  put(W::kTargetRect, Pair(op.dst.rect.x, op.dst.rect.y));
  put(W::kTargetRect + 1, Pair(op.dst.rect.w, op.dst.rect.h));
  switch (op.kind) {
    case Op::kFill:
      w->push_back(Bits(op.color));
      return;
    case Op::kQuad:
      w->push_back(Bits(op.color));
      w->push_back(std::uint64_t(op.mode));
      for (float f : op.xy) w->push_back(Bits(f));
      return;
    case Op::kImage: {
      const Texture& st = *op.src->texture;
      put(W::kSource, st.id);
      put(W::kSourceVersion, st.frame.version);
      AppendRect(op.src->rect, w);
      const GeoM& g = op.opts.geom;
      for (double d : {g.a, g.b, g.c, g.d, g.tx, g.ty}) w->push_back(Bits(d));
      const ColorScale& c = op.opts.color;
      for (float f : {c.r, c.g, c.b, c.a}) w->push_back(Bits(f));
      w->push_back(std::uint64_t(op.opts.blend) << 8 | std::uint64_t(op.opts.filter));
      return;
    }
  }
}

}  // namespace

Journal& J() {
  static auto* j = new Journal;
  return *j;
}

void Flush() {
  Journal& j = J();
  RunRecorded(j.pending, FirstShown(j.pending), nullptr);
  j.pending.clear();
  j.ran = true;
  ++j.serial;
}

// Runs the recorded draws before t changes, when one of them reads it.
void BeforeChange(const Texture& t) {
  Journal& j = J();
  if (j.open && !j.pending.empty() && t.frame.read_by == j.serial) Flush();
}

void BeforeUpload(const Texture& t) {
  BeforeChange(t);
  Journal& j = J();
  if (j.open && &t == j.screen.get()) {
    if (!j.pending.empty()) Flush();
    j.words.push_back(UploadStamp(t));  // a frame unlike any other
  }
}

void BeforeRead(const Texture& t) {
  Journal& j = J();
  if (j.open && !j.pending.empty() && &t == j.screen.get()) Flush();
}

namespace {
std::vector<std::uint64_t> t_words;  // reused: images live on the loop thread
}  // namespace

void Submit(Op op) {
  Texture& dt = *op.dst.texture;
  Journal& j = J();
  BeforeChange(dt);
  // Drawing the screen itself needs its pixels now.
  if (op.kind == Op::kImage && j.open && op.src->texture == j.screen && !j.pending.empty()) Flush();
  t_words.clear();
  AppendWords(op, &t_words);
  std::uint64_t h = Mix(0, t_words.size());
  for (std::uint64_t w : t_words) h = Mix(h, w);
  // A whole fill decides every pixel, so what came before is forgotten.
  dt.frame.version = op.kind == Op::kFill && Whole(op.dst) ? Mix(dt.id, h) : Mix(dt.frame.version, h);
  dt.frame.opaque = false;
  DropCopy(dt);
  if (j.open && &dt == j.screen.get()) {
    j.starts.push_back(j.words.size());
    j.boxes.push_back(Bounds(op));
    const Texture* st = op.src ? op.src->texture.get() : nullptr;
    j.tiles.push_back(st != nullptr && st->frame.TilesCurrent() ? st->frame.tiles : nullptr);
    j.words.insert(j.words.end(), t_words.begin(), t_words.end());
    if (op.src) op.src->texture->frame.read_by = j.serial;
    j.pending.push_back(std::move(op));
    return;
  }
  Run(op);
}

void BeginFrame(const Image& screen) {
  Journal& j = J();
  if (j.open) EndFrame(true);
  if (!screen.Valid()) return;
  j.open = true;
  j.ran = false;
  g_work = FrameWork{};
  ++j.serial;
  j.screen = screen.impl()->texture;
  j.force = j.screen->id != j.last_screen || j.screen->frame.version != j.last_version || Losses() != j.last_losses;
  j.words.clear();
  j.starts.clear();
  j.boxes.clear();
  j.tiles.clear();
  j.pending.clear();
}

namespace {

// Runs the recorded draws within each damaged rectangle only.
void FlushWithin(Damage& damage) {
  Journal& j = J();
  const std::size_t first = FirstShown(j.pending);
  for (const SDL_Rect& r : damage.Rects()) {
    g_within = Within{j.screen.get(), r};
    RunRecorded(j.pending, first, &r);
  }
  g_within = Within{};
  j.pending.clear();
  j.ran = true;
  ++j.serial;
}

}  // namespace

long long g_drawn_area = 0;
std::vector<Part> g_parts;

bool WindowKeepsFrames() { return SoftwareGL(); }

bool EndFrame(bool force) {
  Journal& j = J();
  if (!j.open) return true;
  g_drawn_area = 0;
  g_parts.clear();
  j.open = false;
  const bool same = !force && !j.force && j.words == j.last_words;
  // The screen holds the last frame's pixels (it was drawn by nothing else
  // since) when it is a texture, or the window under a GL that keeps them:
  // a frame that differs in a small part is drawn only there.
  const bool keeps = j.screen->tex != nullptr || WindowKeepsFrames();
  Damage damage;
  if (!same && !force && !j.force && !j.ran && keeps && DamageOf(j, &damage)) {
    g_drawn_area = damage.Area();
    for (const SDL_Rect& r : damage.Rects()) g_parts.push_back(Part{r.x, r.y, r.w, r.h});
    FlushWithin(damage);
  } else if (!same || j.ran) {
    // A frame partly drawn already is drawn whole, so the screen is never
    // left half old, half new.
    g_drawn_area = RectArea(SDL_Rect{0, 0, j.screen->width, j.screen->height});
    Flush();
  }
  j.pending.clear();
  std::swap(j.words, j.last_words);
  std::swap(j.starts, j.last_starts);
  std::swap(j.boxes, j.last_boxes);
  std::swap(j.tiles, j.last_tiles);
  j.last_screen = j.screen->id;
  j.last_version = j.screen->frame.version;
  j.last_losses = Losses();
  j.screen.reset();
  return !same;
}

long long LastFrameDrawnArea() { return g_drawn_area; }
FrameWork LastFrameWork() { return g_work; }
const std::vector<Part>& LastFrameParts() { return g_parts; }

}  // namespace engine::detail
