// Image, the game's handle on a picture: making one, views of a part, and
// its drawing calls, which become ops (drawn now, or recorded when they
// draw onto the screen), and reading pixels back.
#include <algorithm>
#include <cmath>

#include "engine/draw_ops.hpp"
#include "engine/fault.hpp"
#include "engine/frame_journal.hpp"
#include "engine/graphics.hpp"
#include "engine/image_impl.hpp"

namespace engine {

namespace detail {

// Image befriends this struct, so free functions such as MakeImage can set the private impl_
// through it.
struct ImageAccess {
  static Image Make(std::shared_ptr<Image::Impl> impl) {
    Image img;
    img.impl_ = std::move(impl);
    return img;
  }
};

// Each call makes a new Impl, while the texture may already belong to other images. The two
// therefore have separate use counts, and Overwritable has to look at both.
Image MakeImage(std::shared_ptr<Texture> t, SDL_Rect r) {
  auto impl = std::make_shared<Image::Impl>();
  impl->texture = std::move(t);
  impl->rect = r;
  return ImageAccess::Make(std::move(impl));
}

namespace {

void FillQuad(const Image::Impl& dst, const float (&xy)[8], Color col, SDL_BlendMode mode) {
  Op op;
  op.kind = Op::kQuad;
  op.dst = dst;
  op.color = col;
  std::copy(std::begin(xy), std::end(xy), std::begin(op.xy));
  op.mode = mode;
  Submit(std::move(op));
}

// An untextured box in dst's own coordinates.
void FillBox(const Image::Impl& dst, float x, float y, float w, float h, Color col, SDL_BlendMode mode) {
  if (w <= 0 || h <= 0) return;
  // Corners go top-left, top-right, bottom-left, bottom-right: x=10, y=20, w=5, h=3 gives (10,20),
  // (15,20), (10,23), (15,23). DrawLine pairs its corners the same way.
  const float xy[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
  FillQuad(dst, xy, col, mode);
}

}  // namespace

}  // namespace detail

Image Image::New(int width, int height) {
  auto t = detail::NewTexture(width, height);
  return detail::MakeImage(t, SDL_Rect{0, 0, width, height});
}

namespace {
void CheckPixmap(const Pixmap& p) {
  // The cast comes first so the product is worked out in size_t rather than int. A 2x3 pixmap must
  // hold exactly 24 bytes.
  if (p.width <= 0 || p.height <= 0 || p.rgba.size() != std::size_t(p.width) * p.height * 4) {
    Fault(fmt::format("image: pixmap of {}x{} with {} bytes", p.width, p.height, p.rgba.size()));
  }
}
}  // namespace

Image Image::FromPixmap(const Pixmap& p) {
  CheckPixmap(p);
  // Every pixel is uploaded next: no clearing first.
  Image img = detail::MakeImage(detail::NewTexture(p.width, p.height, false), SDL_Rect{0, 0, p.width, p.height});
  detail::UploadStraight(*img.impl_->texture, img.impl_->rect, p.rgba.data());
  return img;
}

Image Image::FromPixmap(Pixmap&& p) {
  CheckPixmap(p);
  // Every pixel is uploaded next: no clearing first.
  Image img = detail::MakeImage(detail::NewTexture(p.width, p.height, false), SDL_Rect{0, 0, p.width, p.height});
  detail::UploadStraightInPlace(*img.impl_->texture, img.impl_->rect, p.rgba);
  // The upload used the bytes as scratch, so the caller is left an empty 0x0 pixmap instead of a
  // size with altered pixels.
  p = Pixmap{};
  return img;
}

// Whether the image is the whole of a picture of w x h held by no one else.
bool Image::Overwritable(int w, int h) const {
  // A copied handle shares the Impl, while a SubImage has its own Impl on the same texture, so
  // both counts must be one. Whole is still needed: a view that outlives its parent can be the
  // sole owner of a texture it only partly covers.
  return impl_ && impl_.use_count() == 1 && impl_->texture.use_count() == 1 && detail::Whole(*impl_) &&
         impl_->rect.w == w && impl_->rect.h == h;
}

bool Image::Overwrite(Pixmap& p) {
  // A malformed pixmap is a Fault, not a false return; false means only that this image cannot be
  // reused, and p's bytes are then untouched.
  CheckPixmap(p);
  if (!Overwritable(p.width, p.height)) return false;
  detail::UploadStraightInPlace(*impl_->texture, impl_->rect, p.rgba);
  return true;
}

Image Image::FromPacked(const PackedPixmap& p) {
  if (p.width <= 0 || p.height <= 0) Fault(fmt::format("image: packed pixels of {}x{}", p.width, p.height));
  Image img = detail::MakeImage(detail::NewTexture(p.width, p.height, false), SDL_Rect{0, 0, p.width, p.height});
  std::vector<std::uint8_t> bytes;
  detail::UploadPacked(*img.impl_->texture, img.impl_->rect, p, &bytes);
  return img;
}

bool Image::Overwrite(const PackedPixmap& p, std::vector<std::uint8_t>* scratch) {
  if (!Overwritable(p.width, p.height)) return false;
  detail::UploadPacked(*impl_->texture, impl_->rect, p, scratch);
  return true;
}

Result<Image> Image::FromPNG(std::span<const std::uint8_t> png) {
  auto p = DecodePNG(png);
  if (!p) return Fail(p.error());
  // The move picks the rvalue overload, so the decoded bytes are converted in place instead of
  // being copied.
  return FromPixmap(std::move(*p));
}

int Image::Width() const { return impl_ ? impl_->rect.w : 0; }
int Image::Height() const { return impl_ ? impl_->rect.h : 0; }

Image Image::SubImage(int x0, int y0, int x1, int y1) const {
  if (!impl_) return Image{};
  // Clamp to this image; an empty intersection gives a null image.
  x0 = std::clamp(x0, 0, impl_->rect.w);
  x1 = std::clamp(x1, 0, impl_->rect.w);
  y0 = std::clamp(y0, 0, impl_->rect.h);
  y1 = std::clamp(y1, 0, impl_->rect.h);
  if (x1 <= x0 || y1 <= y0) return Image{};
  // Offsets add up, since the arguments are relative to this view: SubImage(5, 5, 8, 8) of a view
  // placed at (10, 10) covers 3x3 texels from (15, 15).
  return detail::MakeImage(impl_->texture,
                           SDL_Rect{impl_->rect.x + x0, impl_->rect.y + y0, x1 - x0, y1 - y0});
}

void Image::Clear() { Fill(Color{}); }

// Filling has its own op kind rather than going through FillBox, and Clear depends on that: a
// source-over box of (0, 0, 0, 0) would leave the old pixels showing.
void Image::Fill(Color c) {
  if (!impl_) return;
  detail::Op op;
  op.kind = detail::Op::kFill;
  op.dst = *impl_;
  op.color = c;
  detail::Submit(std::move(op));
}

void Image::DrawImage(const Image& src, const DrawImageOptions& opts) {
  if (!impl_ || !src.impl_) return;
  const detail::Texture& st = *src.impl_->texture;
  // Textures are compared, not handles, so drawing one view onto another view of the same picture
  // faults too, even where their rectangles do not overlap.
  if (&st == impl_->texture.get()) Fault("image: an image cannot be drawn onto itself");
  if (st.window) Fault("image: the window cannot be drawn from");
  detail::NeedRenderer();
  detail::Op op;
  op.kind = detail::Op::kImage;
  op.dst = *impl_;
  op.src = src.impl_;
  op.opts = opts;
  detail::Submit(std::move(op));
}

void Image::FillRect(float x, float y, float w, float h, Color c) {
  if (!impl_) return;
  detail::FillBox(*impl_, x, y, w, h, c, detail::ModeOf(Blend::SourceOver));
}

void Image::StrokeRect(float x, float y, float w, float h, float sw, Color c) {
  if (!impl_ || sw <= 0) return;
  // The stroke is centred on the edges; four bands that do not overlap, so
  // a translucent colour is not doubled at the corners.
  float hw = sw / 2;
  float ox0 = x - hw, oy0 = y - hw, ox1 = x + w + hw, oy1 = y + h + hw;
  // With x=10, y=10, w=20, h=10 and sw=2, the outer box spans 9..31 by 9..21 and the inner hole
  // 11..29 by 11..19.
  float ix0 = x + hw, iy0 = y + hw, ix1 = x + w - hw, iy1 = y + h - hw;
  const Color col = c;
  SDL_BlendMode mode = detail::ModeOf(Blend::SourceOver);
  // The stroke is wide enough to close the hole, as with w=4 and sw=4, where both inner edges fall
  // at x + 2. One solid outer box is drawn, because separate bands would overlap.
  if (ix1 <= ix0 || iy1 <= iy0) {
    detail::FillBox(*impl_, ox0, oy0, ox1 - ox0, oy1 - oy0, col, mode);
    return;
  }
  detail::FillBox(*impl_, ox0, oy0, ox1 - ox0, iy0 - oy0, col, mode);
  detail::FillBox(*impl_, ox0, iy1, ox1 - ox0, oy1 - iy1, col, mode);
  // The top and bottom bands already own the corners, so the side bands run only from iy0 to iy1.
  detail::FillBox(*impl_, ox0, iy0, ix0 - ox0, iy1 - iy0, col, mode);
  detail::FillBox(*impl_, ix1, iy0, ox1 - ix1, iy1 - iy0, col, mode);
}

void Image::DrawLine(float x0, float y0, float x1, float y1, float width, Color c) {
  if (!impl_ || width <= 0) return;
  double dx = x1 - x0, dy = y1 - y0;
  double len = std::hypot(dx, dy);
  // A line of no length has no direction, and the division below would be by zero; nothing is
  // drawn, whatever the width.
  if (len == 0) return;
  // The line's normal, scaled to half the width. From (0,0) to (10,0) with width 2 it is (0,1),
  // giving a quad from y=-1 to y=1 that stops flush at both end points.
  float nx = float(-dy / len * width / 2), ny = float(dx / len * width / 2);
  const float xy[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x0 - nx, y0 - ny, x1 - nx, y1 - ny};
  detail::FillQuad(*impl_, xy, c, detail::ModeOf(Blend::SourceOver));
}

std::vector<std::uint8_t> Image::ReadPremultiplied() const {
  std::vector<std::uint8_t> px;
  if (!impl_) return px;
  SDL_Renderer* r = detail::NeedRenderer();
  detail::BeforeRead(*impl_->texture);
  px.assign(std::size_t(impl_->rect.w) * impl_->rect.h * 4, 0);
  SDL_Texture* prev = SDL_GetRenderTarget(r);
  // SDL reads from the current render target, so this texture is made the target for the read and
  // the earlier one is put back afterwards.
  if (prev != impl_->texture->tex) SDL_SetRenderTarget(r, impl_->texture->tex);
  if (SDL_RenderReadPixels(r, &impl_->rect, SDL_PIXELFORMAT_ABGR8888, px.data(), impl_->rect.w * 4) != 0) {
    Fault(fmt::format("image: cannot read pixels back: {}", SDL_GetError()));
  }
  if (prev != impl_->texture->tex) SDL_SetRenderTarget(r, prev);
  return px;
}

Pixmap Image::ReadPixels() const {
  Pixmap p;
  if (!impl_) return p;
  p.width = impl_->rect.w;
  p.height = impl_->rect.h;
  p.rgba = ReadPremultiplied();
  for (std::uint8_t *q = p.rgba.data(), *end = q + p.rgba.size(); q != end; q += 4) {
    const unsigned a = q[3];
    if (a == 255) continue;  // most pixels: as read
    if (a == 0) {
      q[0] = q[1] = q[2] = 0;
    } else {
      // Undoes the premultiplication, with a / 2 added to round to nearest: 64 at alpha 128
      // becomes 128. Light-adding colours can exceed their alpha, so 100 at alpha 50 would give
      // 510 and is capped at 255.
      for (int k = 0; k < 3; ++k) q[k] = std::uint8_t(std::min(255u, (q[k] * 255u + a / 2) / a));
    }
  }
  return p;
}

Color Image::At(int x, int y) const {
  // This check also protects the indexing below: outside the image SubImage would be null and px
  // empty.
  if (!impl_ || x < 0 || y < 0 || x >= impl_->rect.w || y >= impl_->rect.h) return Color{};
  // A 1x1 view keeps the read-back to four bytes.
  auto px = SubImage(x, y, x + 1, y + 1).ReadPremultiplied();
  return Color{px[0], px[1], px[2], px[3]};
}

}  // namespace engine
