#include "engine/text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <utf8proc.h>
#include <zlib.h>

#include <mutex>
#include <unordered_map>

#include "engine/fault.hpp"
#include "engine/image_impl.hpp"
#include "lib/assets.hpp"

namespace engine {
namespace {

constexpr int kAscent = 12;
constexpr int kDescent = 4;
constexpr int kLineHeight = kAscent + kDescent;
constexpr int kNarrow = 6;
// A page holds about 1500 glyphs (a whole story's in most languages) in a
// quarter of the memory a 1024 page takes.
constexpr int kAtlasSide = 512;

std::vector<std::uint8_t> Gunzip(lib::Bytes gz) {
  std::vector<std::uint8_t> out;
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) Fault("text: cannot start inflating the font");
  zs.next_in = const_cast<Bytef*>(gz.data());
  zs.avail_in = uInt(gz.size());
  std::uint8_t buf[1 << 16];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) Fault("text: the embedded font is damaged");
  return out;
}

// Cells of the display-width table: wide and fullwidth 2, zero-width 0,
// everything else (ambiguous included) 1.
int Columns(char32_t c) {
  int w = utf8proc_charwidth(utf8proc_int32_t(c));
  return w < 0 ? 0 : w;
}

struct GlyphData {
  double advance = 0;
  int left = 0, top = 0, width = 0, height = 0;  // bitmap box, top from the baseline
  std::vector<std::uint8_t> coverage;              // width x height, 0 or 255
  bool placed = false;
  Image image;  // on the atlas once drawn; null for blanks
};

// One embedded face and its glyph cache. Metrics may be asked from any
// thread; images are made on the loop thread only. A regional face holds
// only wide glyphs in its region's forms: every other code point, and a wide
// one it lacks, comes from the general face, and advances always do, so a
// text lays out alike in every face.
class Font {
 public:
  static Font& Get(FaceKind kind) {
    // Never destroyed: their textures must not outlive the renderer at exit.
    // Each is opened on first use, so a language's face costs nothing until
    // that language draws.
    switch (kind) {
      case FaceKind::SimplifiedChinese: {
        static Font* f = new Font(lib::SimplifiedChineseFontFile(), &Get(FaceKind::General));
        return *f;
      }
      case FaceKind::TraditionalChinese: {
        static Font* f = new Font(lib::TraditionalChineseFontFile(), &Get(FaceKind::General));
        return *f;
      }
      case FaceKind::General:
        break;
    }
    static Font* f = new Font(lib::FontFile(), nullptr);
    return *f;
  }

  double Advance(char32_t c) {
    if (general_ != nullptr) return general_->Advance(c);
    std::lock_guard lock(mu_);
    return Data(c).advance;
  }

  // Advance and the atlas image of a glyph (null for blanks).
  void Glyph(char32_t c, double* advance, Image* image, int* left, int* top) {
    if (general_ != nullptr && !Regional(c)) {
      general_->Glyph(c, advance, image, left, top);
      return;
    }
    std::lock_guard lock(mu_);
    GlyphData& g = Data(c);
    if (!g.placed) Place(g);
    *advance = g.advance;
    *image = g.image;
    *left = g.left;
    *top = g.top;
  }

 private:
  Font(lib::Bytes file, Font* general) : general_(general) {
    data_ = Gunzip(file);
    if (FT_Init_FreeType(&lib_) != 0 ||
        FT_New_Memory_Face(lib_, data_.data(), FT_Long(data_.size()), 0, &face_) != 0) {
      Fault("text: cannot open the embedded font");
    }
    if (face_->num_fixed_sizes > 0) FT_Select_Size(face_, 0);
  }

  // Whether this regional face draws the code point itself.
  bool Regional(char32_t c) {
    if (Columns(c) != 2) return false;
    std::lock_guard lock(mu_);
    return FT_Get_Char_Index(face_, FT_ULong(c)) != 0;
  }

  GlyphData& Data(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    GlyphData g;
    FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(c));
    if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0 ||
        (face_->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
         FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0)) {
      // Not in the font: nothing drawn, but the text keeps its width.
      g.advance = Columns(c) * kNarrow;
    } else {
      FT_GlyphSlot s = face_->glyph;
      g.advance = general_ != nullptr ? general_->Advance(c) : double(s->advance.x >> 6);
      const FT_Bitmap& bm = s->bitmap;
      g.left = s->bitmap_left;
      g.top = s->bitmap_top;
      g.width = int(bm.width);
      g.height = int(bm.rows);
      g.coverage.assign(std::size_t(g.width) * g.height, 0);
      bool any = false;
      for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
          bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
          if (on) {
            g.coverage[std::size_t(y) * g.width + x] = 255;
            any = true;
          }
        }
      }
      if (!any) g.width = g.height = 0;
    }
    return glyphs_.emplace(c, std::move(g)).first->second;
  }

  // Copies a glyph into the atlas (white, premultiplied), once.
  void Place(GlyphData& g) {
    g.placed = true;
    if (g.width == 0 || g.height == 0) return;
    if (pages_.empty() || pen_x_ + g.width > kAtlasSide) {
      pen_x_ = 0;
      pen_y_ += row_h_ + 1;
      row_h_ = 0;
    }
    if (pages_.empty() || pen_y_ + g.height > kAtlasSide) {
      pages_.push_back(detail::NewTexture(kAtlasSide, kAtlasSide));
      pen_x_ = pen_y_ = row_h_ = 0;
    }
    std::vector<std::uint8_t> px(g.coverage.size() * 4);
    for (std::size_t i = 0; i < g.coverage.size(); ++i) {
      std::fill_n(&px[i * 4], 4, g.coverage[i]);
    }
    SDL_Rect r{pen_x_, pen_y_, g.width, g.height};
    detail::UploadPremultiplied(*pages_.back(), r, px.data());
    g.image = detail::MakeImage(pages_.back(), r);
    g.coverage.clear();
    g.coverage.shrink_to_fit();
    pen_x_ += g.width + 1;
    row_h_ = std::max(row_h_, g.height);
  }

  Font* general_;  // null for the general face itself
  std::mutex mu_;
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<std::uint8_t> data_;
  std::unordered_map<char32_t, GlyphData> glyphs_;
  std::vector<std::shared_ptr<detail::Texture>> pages_;
  int pen_x_ = 0, pen_y_ = 0, row_h_ = 0;
};

struct CodePoint {
  char32_t c;
  int index;  // byte offset
};

// Decodes UTF-8; a malformed byte becomes U+FFFD and decoding goes on.
std::vector<CodePoint> Decode(std::string_view s) {
  std::vector<CodePoint> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t c = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              utf8proc_ssize_t(s.size() - i), &c);
    if (n <= 0) {
      out.push_back({U'\uFFFD', int(i)});
      ++i;
      continue;
    }
    out.push_back({char32_t(c), int(i)});
    i += std::size_t(n);
  }
  return out;
}

double Spacing(double line_spacing) { return line_spacing == 0 ? kLineHeight : line_spacing; }

double Shift(Align a, double size) {
  switch (a) {
    case Align::Center:
      return -size / 2;
    case Align::End:
      return -size;
    case Align::Start:
      break;
  }
  return 0;
}

// Widths of the lines of the text.
std::vector<double> LineWidths(const std::vector<CodePoint>& cps) {
  Font& f = Font::Get(FaceKind::General);
  std::vector<double> widths{0};
  for (const auto& cp : cps) {
    if (cp.c == U'\n') {
      widths.push_back(0);
    } else {
      widths.back() += f.Advance(cp.c);
    }
  }
  return widths;
}

}  // namespace

struct Face::Impl {
  FaceKind kind = FaceKind::General;
};

Face Face::Embedded(FaceKind kind) {
  Face f;
  f.impl_ = std::make_shared<Impl>();
  f.impl_->kind = kind;
  return f;
}

double Face::Ascent() const { return kAscent; }
double Face::Descent() const { return kDescent; }
double Face::LineHeight() const { return kLineHeight; }
double Face::Advance(char32_t c) const { return Font::Get(FaceKind::General).Advance(c); }

void Measure(std::string_view utf8, const Face& face, double line_spacing, double* width, double* height) {
  if (utf8.empty()) {
    *width = *height = 0;
    return;
  }
  auto widths = LineWidths(Decode(utf8));
  double w = 0;
  for (double x : widths) w = std::max(w, x);
  *width = w;
  *height = double(widths.size() - 1) * Spacing(line_spacing) + kLineHeight;
}

std::vector<Glyph> AppendGlyphs(std::string_view utf8, const Face& face, const DrawTextOptions& opts) {
  std::vector<Glyph> out;
  if (utf8.empty()) return out;
  auto cps = Decode(utf8);
  auto widths = LineWidths(cps);
  double spacing = Spacing(opts.line_spacing);
  double block_h = double(widths.size() - 1) * spacing + kLineHeight;
  double top = Shift(opts.secondary, block_h);
  std::size_t line = 0;
  double pen = Shift(opts.primary, widths[0]);
  Font& f = Font::Get(face.impl() ? face.impl()->kind : FaceKind::General);
  out.reserve(cps.size());
  for (const auto& cp : cps) {
    if (cp.c == U'\n') {
      ++line;
      top += spacing;
      pen = Shift(opts.primary, widths[line]);
      continue;
    }
    Glyph g;
    double advance;
    int left, gtop;
    f.Glyph(cp.c, &advance, &g.image, &left, &gtop);
    g.x = pen + left;
    g.y = top + kAscent - gtop;
    g.start_index = cp.index;
    out.push_back(std::move(g));
    pen += advance;
  }
  return out;
}

void DrawText(Image& dst, std::string_view utf8, const Face& face, const DrawTextOptions& opts) {
  if (!dst.Valid()) return;
  // Lay out first so new glyphs reach the atlas before any of them is drawn.
  auto glyphs = AppendGlyphs(utf8, face, opts);
  DrawImageOptions o;
  o.color = opts.color;
  o.blend = opts.blend;
  for (const auto& g : glyphs) {
    if (!g.image.Valid()) continue;
    o.geom.Reset();
    o.geom.Translate(g.x, g.y);
    o.geom.Concat(opts.geom);
    dst.DrawImage(g.image, o);
  }
}

void Image::DebugPrint(const std::string& text, int x, int y) {
  static const Face face = Face::Embedded(FaceKind::General);
  DrawTextOptions o;
  o.geom.Translate(x, y);
  DrawText(*this, text, face, o);
}

}  // namespace engine
