// Labelled stand-in pictures: a colour taken from the path, a 1-pixel
// border and the file's name written small in the top-left corner, in a
// quiet shade of the fill, so a misplaced picture is easy to spot while the
// text and buttons the game draws over it stay readable.
//   png PATH W H [COUNT] [alpha]
// With COUNT, PATH is a folder of COUNT frames (see README.md for names).
// "alpha" makes a transparent picture with a filled ellipse instead.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "assetgen.hpp"

namespace fs = std::filesystem;

namespace assetgen {
namespace {

// Part of every stamp: bump it when the drawing changes so old pictures are
// made again.
constexpr const char* kStampVersion = "png 2";
constexpr int kMaxSide = 8192;
constexpr int kMaxFrames = 9999;
const std::string kUsage = "usage: png PATH WIDTH HEIGHT [COUNT] [alpha]";

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct Canvas {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
  Canvas(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * h_ * 4, 0) {}
  void Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
};

std::uint32_t Hash(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

Rgba FromHsv(double hue, double s, double v) {
  hue = std::fmod(hue, 360.0);
  double c = v * s, x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  switch (int(hue / 60)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  auto u = [&](double t) { return std::uint8_t(std::lround((t + m) * 255)); };
  return Rgba{u(r), u(g), u(b), 255};
}

Rgba Darker(Rgba c) { return Rgba{std::uint8_t(c.r / 2), std::uint8_t(c.g / 2), std::uint8_t(c.b / 2), 255}; }

// The efont face, opened once. FreeType reads the gzip'd file itself.
FT_Face Font(std::string* err) {
  static FT_Library lib = nullptr;
  static FT_Face face = nullptr;
  if (face != nullptr) return face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, ORIHA_FONT_FILE, 0, &face) != 0) {
    *err = std::string("cannot open font ") + ORIHA_FONT_FILE;
    face = nullptr;
    return nullptr;
  }
  if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
  return face;
}

// One-bit ink of a few lines of text at the font's own size (16-pixel lines,
// baseline at 12).
struct Ink {
  int w = 0, h = 0;
  std::vector<bool> on;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[std::size_t(y) * w + x]; }
};

int Advance(FT_Face f, char c) {
  if (FT_Load_Char(f, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return 6;
  return int(f->glyph->advance.x >> 6);
}

int Width(FT_Face f, const std::string& s) {
  int w = 0;
  for (char c : s) w += Advance(f, c);
  return w;
}

Ink Write(FT_Face f, const std::vector<std::string>& lines) {
  Ink ink;
  for (const auto& l : lines) ink.w = std::max(ink.w, Width(f, l));
  ink.h = int(lines.size()) * 16;
  ink.on.assign(std::size_t(std::max(ink.w, 1)) * std::max(ink.h, 1), false);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    int pen = 0, base = int(li) * 16 + 12;
    for (char c : lines[li]) {
      if (FT_Load_Char(f, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        pen += 6;
        continue;
      }
      FT_GlyphSlot g = f->glyph;
      const FT_Bitmap& bm = g->bitmap;
      for (int y = 0; y < int(bm.rows); ++y) {
        for (int x = 0; x < int(bm.width); ++x) {
          const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
          bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
          int ix = pen + g->bitmap_left + x, iy = base - g->bitmap_top + y;
          if (on && ix >= 0 && iy >= 0 && ix < ink.w && iy < ink.h) ink.on[std::size_t(iy) * ink.w + ix] = true;
        }
      }
      pen += int(g->advance.x >> 6);
    }
  }
  return ink;
}

// Writes the label at its natural size in the top-left corner, inside the
// border; what does not fit is cut.
void Stamp(Canvas& cv, const Ink& ink, Rgba colour) {
  constexpr int kMargin = 2;
  for (int y = 0; y < ink.h && kMargin + y < cv.h - 1; ++y)
    for (int x = 0; x < ink.w && kMargin + x < cv.w - 1; ++x)
      if (ink.At(x, y)) cv.Set(kMargin + x, kMargin + y, colour);
}

// The fill moved a third of the way towards black or white: readable up
// close, but never as loud as the game's own text.
Rgba Quiet(Rgba fill) {
  double lum = 0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b;
  auto mix = [&](std::uint8_t c) {
    double to = lum > 140 ? 0 : 255;
    return std::uint8_t(std::lround(c + (to - c) * 0.4));
  };
  return Rgba{mix(fill.r), mix(fill.g), mix(fill.b), 255};
}

struct Spec {
  std::string path;
  int w = 0, h = 0;
  int count = 0;  // 0: a single file
  bool alpha = false;
};

bool ParseInt(const std::string& s, int lo, int hi, int* out) {
  if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  *out = std::stoi(s);
  return *out >= lo && *out <= hi;
}

std::string Parse(const std::string& path, const std::vector<std::string>& args, Spec* sp) {
  sp->path = path;
  if (!SafePath(path)) return "bad path " + path;
  if (args.size() < 2 || !ParseInt(args[0], 1, kMaxSide, &sp->w) || !ParseInt(args[1], 1, kMaxSide, &sp->h)) {
    return kUsage;
  }
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "alpha" && !sp->alpha) {
      sp->alpha = true;
    } else if (i == 2 && ParseInt(args[i], 1, kMaxFrames, &sp->count)) {
    } else {
      return "unexpected argument " + args[i] + "; " + kUsage;
    }
  }
  bool ends_png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  if (sp->count == 0 && !ends_png) return "a single picture's path must end in .png: " + path;
  if (sp->count > 0 && ends_png) return "a frame folder's path must not end in .png: " + path;
  return "";
}

std::string FrameName(const std::string& folder, int i) {
  char num[16];
  std::snprintf(num, sizeof num, "%04d", i);
  return fs::path(folder).filename().string() + "_" + num + ".png";
}

std::string Draw(FT_Face font, const Spec& sp, int frame, const fs::path& out) {
  Canvas cv(sp.w, sp.h);
  std::uint32_t h = Hash(sp.path);
  double hue = double(h % 360) + frame * 25.0;
  Rgba fill = FromHsv(hue, 0.35 + double((h >> 9) % 30) / 100, 0.55 + double((h >> 17) % 30) / 100);
  Rgba rim = Darker(fill);
  if (sp.alpha) {
    double cx = sp.w / 2.0, cy = sp.h / 2.0, rx = sp.w / 2.0, ry = sp.h / 2.0;
    for (int y = 0; y < sp.h; ++y)
      for (int x = 0; x < sp.w; ++x) {
        double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        double d = dx * dx + dy * dy;
        if (d > 1) continue;
        double inner_x = (x + 0.5 - cx) / std::max(rx - 1, 0.5), inner_y = (y + 0.5 - cy) / std::max(ry - 1, 0.5);
        cv.Set(x, y, inner_x * inner_x + inner_y * inner_y > 1 ? rim : fill);
      }
  } else {
    for (int y = 0; y < sp.h; ++y)
      for (int x = 0; x < sp.w; ++x) {
        bool edge = x == 0 || y == 0 || x == sp.w - 1 || y == sp.h - 1;
        cv.Set(x, y, edge ? rim : fill);
      }
  }
  // A small block that walks along the bottom from frame to frame.
  if (sp.count > 1) {
    int side = std::max(2, std::min(sp.w, sp.h) / 8);
    int x0 = (sp.w - side) * frame / (sp.count - 1);
    for (int y = sp.h - 1 - side; y < sp.h - 1; ++y)
      for (int x = x0; x < x0 + side; ++x) cv.Set(x, y, rim);
  }
  // One line: the file (or frame folder) name, and the frame number.
  std::string label = fs::path(sp.path).filename().string();
  if (sp.count > 0) label += " #" + std::to_string(frame);
  Stamp(cv, Write(font, {label}), Quiet(fill));

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(sp.w);
  img.height = png_uint_32(sp.h);
  img.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&img, out.string().c_str(), 0, cv.px.data(), 0, nullptr)) {
    return "cannot write " + out.string() + ": " + img.message;
  }
  return "";
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Generate(const Line& line, const fs::path& root) {
  Spec sp;
  if (std::string err = Parse(line.path, line.args, &sp); !err.empty()) return err;
  fs::path target = root / sp.path;
  std::error_code ec;
  fs::create_directories(sp.count > 0 ? target : target.parent_path(), ec);
  if (ec) return "cannot make folder for " + sp.path + ": " + ec.message();
  // The stamp beside the output: a dotfile, so it is never packed.
  fs::path stamp = sp.count > 0 ? target / ".frames.line" : target.parent_path() / ("." + target.filename().string() + ".line");
  std::string want = std::string(kStampVersion) + "\n" + line.text + "\n";
  std::vector<fs::path> outputs;
  if (sp.count == 0) {
    outputs.push_back(target);
  } else {
    for (int i = 0; i < sp.count; ++i) outputs.push_back(target / FrameName(sp.path, i));
  }
  bool fresh = ReadAll(stamp) == want;
  for (const auto& o : outputs) fresh = fresh && fs::exists(o);
  if (fresh) return "";

  if (sp.count > 0) {
    // Frames left over from a longer run of an earlier line would be played.
    std::string prefix = fs::path(sp.path).filename().string() + "_";
    for (const auto& e : fs::directory_iterator(target, ec)) {
      std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && e.path().extension() == ".png" &&
          std::find(outputs.begin(), outputs.end(), e.path()) == outputs.end()) {
        fs::remove(e.path(), ec);
      }
    }
  }
  std::string err;
  FT_Face font = Font(&err);
  if (font == nullptr) return err;
  fs::remove(stamp, ec);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (std::string e = Draw(font, sp, int(i), outputs[i]); !e.empty()) return e;
  }
  std::ofstream(stamp, std::ios::binary | std::ios::trunc) << want;
  return "";
}

}  // namespace

ORIHA_GENERATOR("png", Generate);

}  // namespace assetgen
