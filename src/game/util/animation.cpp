/*
 * Loads numbered picture files as animations, plays them by a tick count, and adds slides, fades
 * and rectangle helpers. The folder loaders gather paths and pass them to LoadFrames, which checks
 * each file and either keeps its picture, keeps it packed or keeps only its name. Update moves
 * currentID along, and Current hands out the matching frame, making a streamed picture on demand
 * and caching it in shown. Decoding shares one scratch buffer, so its contents last only until the
 * next decode. DropPictures and LoadPictures release and restore pictures without losing the
 * playing position.
 */
#include "game/util/animation.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "engine/fault.hpp"
#include "engine/random.hpp"
#include "game/settings/settings.hpp"
#include "lib/assets.hpp"

namespace game::util {

namespace {

// The number after the last underscore of a frame path, before ".png".
engine::Result<int> FrameOrder(std::string_view path) {
  // For "walk_12.png" the part after the underscore is "12.png", and dropping four characters
  // leaves 12. A path without an underscore is taken whole.
  std::size_t us = path.rfind('_');
  std::string_view last = us == std::string_view::npos ? path : path.substr(us + 1);
  std::string_view digits = last.size() >= 4 ? last.substr(0, last.size() - 4) : std::string_view{};
  int v = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Comparing p with the end refuses trailing characters: "12a" would otherwise be read as 12.
  if (digits.empty() || ec != std::errc{} || p != digits.data() + digits.size()) {
    return engine::Fail(engine::Errorf("strconv.Atoi: parsing \"{}\": invalid syntax", digits));
  }
  return v;
}

engine::Result<engine::Image> DecodeFrame(const std::string& treePath) {
  auto data = lib::ReadFile(treePath);
  if (!data) return engine::Fail(data.error());
  return engine::Image::FromPNG(*data);
}

// The part of the picture that is not fully transparent (the whole picture
// when all of it is) and where it starts.
engine::Pixmap Trim(const engine::Pixmap& p, int* ox, int* oy) {
  // The bounds start inside out, so the first visible pixel sets all four. If x1 is still -1 after
  // the scan, no pixel was visible.
  int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* row = &p.rgba[std::size_t(y) * std::size_t(p.width) * 4];
    for (int x = 0; x < p.width; ++x) {
      if (row[std::size_t(x) * 4 + 3] == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  *ox = *oy = 0;
  if (x1 < 0) return p;
  engine::Pixmap out;
  // Both bounds are inclusive, hence the 1: visible columns 3 to 5 give a width of 3.
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  for (int y = 0; y < out.height; ++y) {
    const auto* from = &p.rgba[(std::size_t(y0 + y) * std::size_t(p.width) + std::size_t(x0)) * 4];
    std::copy(from, from + std::size_t(out.width) * 4, &out.rgba[std::size_t(y) * std::size_t(out.width) * 4]);
  }
  *ox = x0;
  *oy = y0;
  return out;
}

// The bytes every frame file is decoded into to be packed, checked or
// trimmed, and every streamed frame is decoded or unpacked into to be
// shown: one at a time on the loop thread, where loads and frame changes
// run. As large as the largest frame so far, so a load takes no frame's
// memory anew.
engine::Pixmap& StreamScratch() {
  // Made on first use and never deleted, so the reference stays valid. Whoever needs the pixels
  // must use or copy them before anything else decodes.
  static auto* p = new engine::Pixmap;
  return *p;
}

// Decodes a file of the tree into *p, reusing its bytes.
engine::Result<void> DecodeInto(std::string_view treePath, engine::Pixmap* p) {
  auto data = lib::ReadFile(treePath);
  if (!data) return engine::Fail(data.error());
  return engine::DecodePNGInto(*data, p);
}

// The picture of one frame, cut to its opaque part when trimmed (decoded
// into *scratch then).
engine::Result<Frame> PictureFrame(const std::string& treePath, bool trimmed, engine::Pixmap* scratch) {
  // Only the picture and its offsets are filled in here; name, order and length are left to the
  // caller.
  Frame f;
  if (!trimmed) {
    auto img = DecodeFrame(treePath);
    if (!img) return engine::Fail(img.error());
    f.Image = std::move(*img);
    return f;
  }
  if (auto r = DecodeInto(treePath, scratch); !r) return engine::Fail(r.error());
  // Trim returns a picture with its own bytes, so the scratch is free for the next file while the
  // offsets record where the cut began.
  f.Image = engine::Image::FromPixmap(Trim(*scratch, &f.OffsetX, &f.OffsetY));
  return f;
}

}  // namespace

engine::Result<Animation> LoadFrames(const std::vector<std::string>& treePaths, const std::vector<int>& lengths,
                                     bool loop, bool streamed, bool trimmed) {
  std::vector<Frame> frames;
  frames.reserve(treePaths.size());
  engine::Pixmap& scratch = StreamScratch();
  for (std::size_t i = 0; i < treePaths.size(); ++i) {
    const auto& path = treePaths[i];
    Frame f;
    // A trimmed loop is not packed: it takes the next branch, and Current decodes and cuts its
    // file at each frame change.
    if (streamed && loop && !trimmed) {
      // Shown again and again: kept packed, so no frame change decodes a file.
      if (auto r = DecodeInto(path, &scratch); !r) return engine::Fail(r.error());
      // Held by shared pointer, so a copied frame refers to the same packed bytes.
      f.Packed = std::make_shared<const engine::PackedPixmap>(engine::Pack(scratch));
    } else if (streamed) {
      // Decoded to check the file, with no picture made of it.
      if (auto r = DecodeInto(path, &scratch); !r) return engine::Fail(r.error());
    } else {
      auto pic = PictureFrame(path, trimmed, &scratch);
      if (!pic) return engine::Fail(pic.error());
      f = std::move(*pic);
    }
    auto order = FrameOrder(path);
    if (!order) return engine::Fail(order.error());
    f.filename = path;
    f.Order = *order;
    // Lengths are matched by position in treePaths, not by the number in the file name, so there
    // must be one for each path. Order is recorded but does not sort the frames.
    f.Length = engine::At(lengths, static_cast<long long>(i));
    frames.push_back(std::move(f));
  }
  Animation a = Animation::Make(std::move(frames), loop);
  a.streamed = streamed;
  a.trimmed = trimmed;
  return a;
}

engine::Result<void> CheckImage(std::string_view treePath) {
  return DecodeInto(treePath, &StreamScratch());
}

engine::Result<engine::Image> LoadImage(std::string_view path) {
  auto data = lib::ReadFile(lib::FsPath(path));
  if (!data) return engine::Fail(data.error());
  return engine::Image::FromPNG(*data);
}

Animation Animation::Make(std::vector<Frame> frames, bool loop) {
  // Current indexes Frames and the stepping methods take remainders by its size, so an empty list
  // could neither be shown nor advanced.
  if (frames.empty()) engine::Fault("animation without frames");
  Animation a;
  a.Frames = std::move(frames);
  a.isLoop = loop;
  return a;
}

const Frame& Animation::Current() const {
  const Frame& f = engine::At(Frames, currentID);
  if (!streamed) return f;
  // shownID names the frame whose picture is in shown, so repeated calls within one frame cost no
  // decoding. The reference returned for a streamed animation points at shown, whose contents
  // change with the next frame.
  if (shownID != currentID) {
    // Every frame decoded once at load: failing now means the tree changed.
    auto fail = [&](const engine::Error& e) {
      engine::Fault(fmt::format("cannot decode frame {}: {}", f.filename, e.Message()));
    };
    if (f.Packed) {
      // Unpacked into the picture on show where it is held nowhere else.
      if (!shown.Image.Overwrite(*f.Packed, &StreamScratch().rgba)) {
        shown = Frame{};
        shown.Image = engine::Image::FromPacked(*f.Packed);
      }
    } else if (!trimmed) {
      // Decoded into the bytes of the last frame and, where the picture on
      // show is held nowhere else, put into it: no memory is taken anew.
      auto data = lib::ReadFile(f.filename);
      if (!data) fail(data.error());
      engine::Pixmap& scratch = StreamScratch();
      if (auto r = engine::DecodePNGInto(*data, &scratch); !r) fail(r.error());
      if (!shown.Image.Overwrite(scratch)) {
        shown = Frame{};  // let the old picture go before the new one is made
        shown.Image = engine::Image::FromPixmap(scratch);
      }
    } else {
      // Cuts may differ in size and offset from frame to frame, so the picture is made anew, after
      // the old one has been let go.
      shown = Frame{};
      auto pic = PictureFrame(f.filename, trimmed, &StreamScratch());
      if (!pic) fail(pic.error());
      shown = std::move(*pic);
    }
    // These come after the picture because the branches above may replace the whole of shown,
    // labels included.
    shown.filename = f.filename;
    shown.Order = f.Order;
    shown.Length = f.Length;
    shownID = currentID;
  }
  return shown;
}

bool Animation::Update(std::uint64_t step) {
  count += step;
  const int n = static_cast<int>(Frames.size());
  bool last = currentID == n - 1;
  // One call moves at most one frame, however large the step, and the overshoot is dropped. With a
  // length of 3 and steps of 2, the change comes at count 4 and the next frame is timed from 4.
  // Without a loop the last frame stays.
  if (count - currentStartedAt >= static_cast<std::uint64_t>(Current().Length) && (isLoop || !last)) {
    currentID = (currentID + 1) % n;
    currentStartedAt = count;
    return true;
  }
  return false;
}

bool Animation::Over() const {
  if (isLoop) return false;
  const Frame& f = Current();
  // A last frame of length 0 never counts as over, so it can stand as a lasting final picture.
  return currentID == static_cast<int>(Frames.size()) - 1 && f.Length != 0 &&
         count - currentStartedAt >= static_cast<std::uint64_t>(f.Length);
}

void Animation::DropPictures() {
  // Names, lengths, packed bytes and the playing position stay, so play can resume where it was.
  // An animation that is not streamed has no pictures to show until LoadPictures runs.
  for (auto& f : Frames) f.Image = engine::Image{};
  shown = Frame{};
  // No frame has this number, so the next Current makes a streamed picture again.
  shownID = -1;
  dropped = true;
}

engine::Result<void> Animation::LoadPictures() {
  if (!dropped) return {};
  // Streamed animations need nothing here, since Current makes their picture when asked.
  if (!streamed) {
    for (auto& f : Frames) {
      auto pic = PictureFrame(f.filename, trimmed, &StreamScratch());
      if (!pic) return engine::Fail(pic.error());
      // Only picture and offsets are put back, as PictureFrame knows neither length nor order. On
      // a failure dropped stays true, and a later call starts over from the first frame.
      f.Image = std::move(pic->Image);
      f.OffsetX = pic->OffsetX;
      f.OffsetY = pic->OffsetY;
    }
  }
  dropped = false;
  return {};
}

void Animation::Init() {
  count = 0;
  currentStartedAt = 0;
  currentID = 0;
}

void Animation::Next() {
  // Wraps to the first frame even when the animation does not loop. Stamping the start with the
  // running count gives the new frame its full length.
  currentID = (currentID + 1) % static_cast<int>(Frames.size());
  currentStartedAt = count;
}

void Animation::RandomNext(int n) {
  if (n < 1) engine::Fault("invalid argument to RandomNext");
  // The draw is added to the current position, so a draw of 0 keeps the frame and only restarts
  // its time.
  currentID = (currentID + static_cast<int>(engine::random::Below(n))) % static_cast<int>(Frames.size());
  currentStartedAt = count;
}

void Animation::SetCount(std::uint64_t c) {
  count = c;
  std::uint64_t start = 0;
  // Lays the lengths end to end and finds the span holding c. With lengths 3, 3, 3 and c = 4, the
  // second frame is chosen with start 3, one tick already used. A c at or past the total matches
  // no span and changes only count.
  for (std::size_t i = 0; i < Frames.size(); ++i) {
    std::uint64_t end = start + static_cast<std::uint64_t>(Frames[i].Length);
    if (c >= start && c < end) {
      currentID = static_cast<int>(i);
      currentStartedAt = start;
      return;
    }
    start = end;
  }
}

void Animation::Draw(engine::Image& screen, const engine::DrawImageOptions& opts) const {
  const Frame& f = Current();
  if (f.OffsetX == 0 && f.OffsetY == 0) {
    screen.DrawImage(f.Image, opts);
    return;
  }
  engine::DrawImageOptions placed = opts;
  // The offset goes first and the caller's transform after it, so the cut part moves and scales
  // with the whole picture: an offset of 10 under a scale of 2 becomes 20.
  placed.geom.Reset();
  placed.geom.Translate(f.OffsetX, f.OffsetY);
  placed.geom.Concat(opts.geom);
  screen.DrawImage(f.Image, placed);
}

engine::Result<std::vector<std::string>> ListFrames(std::string_view folder) {
  auto paths = lib::Glob(lib::FsPath(fmt::format("{}/*.png", folder)));
  // Reported here as an error, because an empty list would reach the fault in Make.
  if (paths.empty()) return engine::Fail(engine::Errorf("directory or file not found: {}", folder));
  return paths;
}

engine::Result<Animation> NewAnimation(std::string_view folder, int tpf, bool loop) {
  auto paths = ListFrames(folder);
  if (!paths) return engine::Fail(paths.error());
  return LoadFrames(*paths, std::vector<int>(paths->size(), tpf), loop, false, false);
}

engine::Result<Animation> NewFreeAnimation(std::string_view folder, const std::vector<int>& lengths, bool loop) {
  auto paths = ListFrames(folder);
  if (!paths) return engine::Fail(paths.error());
  return LoadFrames(*paths, lengths, loop, false, false);
}

engine::Result<Animation> NewStreamedAnimation(std::string_view folder, int tpf, bool loop, bool trimmed) {
  auto paths = ListFrames(folder);
  if (!paths) return engine::Fail(paths.error());
  return LoadFrames(*paths, std::vector<int>(paths->size(), tpf), loop, true, trimmed);
}

engine::Result<Frame> LoadTrimmedImage(std::string_view path) {
  auto f = PictureFrame(lib::FsPath(path), true, &StreamScratch());
  if (!f) return engine::Fail(f.error());
  // The name is not read for a number, so any file name will do; order and length are not set.
  f->filename = lib::FsPath(path);
  return f;
}

engine::Result<Animation> NewStreamedFreeAnimation(std::string_view folder, const std::vector<int>& lengths, bool loop) {
  auto paths = ListFrames(folder);
  if (!paths) return engine::Fail(paths.error());
  return LoadFrames(*paths, lengths, loop, true, false);
}

engine::Result<Animation> NewTrimmedAnimation(std::string_view folder, int tpf, bool loop) {
  auto paths = ListFrames(folder);
  if (!paths) return engine::Fail(paths.error());
  return LoadFrames(*paths, std::vector<int>(paths->size(), tpf), loop, false, true);
}

engine::Result<Animation> LoadAnimationWithNames(const std::vector<std::string>& paths, int tpf, bool loop) {
  std::vector<std::string> tree;
  tree.reserve(paths.size());
  for (const auto& p : paths) tree.push_back(lib::FsPath(p));
  // Frames play in the order given by the caller. An empty list is not caught here and ends in
  // Make's fault.
  return LoadFrames(tree, std::vector<int>(tree.size(), tpf), loop, false, false);
}

const engine::Image& Icon::Current(bool hovered) const {
  return hovered ? Highlighted.Current().Image : Normal;
}

engine::Result<Icon> NewIcon(std::string_view name) {
  auto normal = LoadImage(fmt::format("images/ui/day/{}.png", name));
  if (!normal) return engine::Fail(normal.error());
  auto hover = NewAnimation(fmt::format("images/ui/day/{}_hover", name), 3, true);
  if (!hover) return engine::Fail(hover.error());
  return Icon{*normal, std::move(*hover)};
}

SlideEffect::SlideEffect(std::vector<SlideNode> n) : nodes(std::move(n)) {
  for (const auto& node : nodes) totalDuration += node.Duration;
}

std::pair<int, int> SlideEffect::currentPosition() const {
  if (nodes.empty()) engine::Fault("unreachable");
  int c = count;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const SlideNode& n = nodes[i];
    // The last node is where the slide comes to rest; its own duration plays no part in the
    // position.
    if (i + 1 == nodes.size()) return {n.StartX, n.StartY};
    if (c < n.Duration) {
      const SlideNode& next = nodes[i + 1];
      // Multiplying before dividing keeps the whole-number result from collapsing to 0. From 0 to
      // 100 over 10 ticks, count 3 gives 100 * 3 / 10 = 30.
      return {n.StartX + (next.StartX - n.StartX) * c / n.Duration, n.StartY + (next.StartY - n.StartY) * c / n.Duration};
    }
    c -= n.Duration;
  }
  engine::Fault("unreachable");
}

void SlideEffect::Apply(engine::DrawImageOptions& opts) const {
  auto [x, y] = currentPosition();
  opts.geom.Translate(x, y);
}

int FadeOutAlpha(std::int64_t t, int duration, int grain) {
  // A negative result tells FillScreen to draw nothing.
  if (t < 0) return -1;
  // Also keeps a duration of 0 away from the division below.
  if (t >= duration) return 255;
  grain = std::max(grain, 1);
  // Time is rounded up to whole grains: t = 5, duration 20 and grain 4 give 2 steps and alpha 102.
  // Near the end this can pass 255, as t = 19 with grain 8 gives 306, which FillScreen clamps.
  double steps = std::ceil(double(t) / double(grain));
  return static_cast<int>(steps * grain * 255.0 / duration);
}

int FadeInAlpha(std::int64_t t, int duration, int grain) {
  if (t < 0 || t >= duration) return -1;
  grain = std::max(grain, 1);
  // Time is rounded down here, by whole-number division: t = 5, duration 20 and grain 4 count as
  // 4, giving 255 - 51 = 204.
  return static_cast<int>(255.0 - double((t / grain) * grain) * 255.0 / duration);
}

namespace {
void FillScreen(engine::Image& screen, int alpha) {
  if (alpha < 0) return;
  const auto& r = settings::Current().Resolution;
  screen.FillRect(0, 0, float(settings::Width(r)), float(settings::Height(r)),
                  engine::Color{0, 0, 0, static_cast<std::uint8_t>(std::clamp(alpha, 0, 255))});
}
}  // namespace

void DrawFadeOut(engine::Image& screen, const tick::Tick& counter, int duration, int grain) {
  FillScreen(screen, FadeOutAlpha(counter.Elapsed(), duration, grain));
}

void DrawFadeIn(engine::Image& screen, const tick::Tick& counter, int duration, int grain) {
  FillScreen(screen, FadeInAlpha(counter.Elapsed(), duration, grain));
}

void StrokeRect(engine::Image& screen, float x, float y, float width, float height, float strokeWidth,
                engine::Color color, bool antialias) {
  // The engine strokes without anti-aliasing; the flag is kept for callers.
  (void)antialias;
  // Moves the line inwards by half its thickness, so a stroke centred on it stays within the given
  // box: x 10, width 100 and stroke 4 become x 12 and width 96.
  screen.StrokeRect(x + strokeWidth / 2, y + strokeWidth / 2, width - strokeWidth, height - strokeWidth, strokeWidth,
                    color);
}

bool IsRectCollided(const Rectangle& a, const Rectangle& b) {
  double acx = (a.Left + a.Right) / 2.0, acy = (a.Top + a.Bottom) / 2.0;
  double bcx = (b.Left + b.Right) / 2.0, bcy = (b.Top + b.Bottom) / 2.0;
  double aw = a.Right - a.Left, ah = a.Bottom - a.Top;
  double bw = b.Right - b.Left, bh = b.Bottom - b.Top;
  // Boxes overlap when their centres are closer than half the summed sizes on both axes. The
  // strict comparison leaves out mere touching: spans 0 to 10 and 10 to 20 have centres 10 apart
  // and a half sum of 10.
  return std::abs(acx - bcx) < (aw + bw) / 2.0 && std::abs(acy - bcy) < (ah + bh) / 2.0;
}

}  // namespace game::util
