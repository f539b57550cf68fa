// Labelled stand-in pictures: a colour taken from the path, a 1-pixel
// border and the picture's name written small in a corner, so a misplaced
// picture is easy to spot while the game's own texts and buttons stay
// readable over it.
//   png PATH W H [COUNT] [alpha] [band=ROWS] [tl|tr|bl|br] [fill=RRGGBB]
// With COUNT, PATH is a folder of COUNT frames (see README.md for names).
// "alpha" makes a transparent picture with a filled ellipse instead;
// "band=ROWS" a transparent one with an opaque band along its bottom.
// "at X Y W2 H2" draws the picture W2 x H2 at (X, Y) of a transparent W x H
// layer; "label LX LY" then writes the file name unmagnified at (LX, LY) of
// the layer instead of on the drawn part (for layers whose every spot the
// game uses). "hint=TEXT" writes what the player must do in the middle of a
// picture the game draws nothing over. "room=items:ID" or "room=faces:ID"
// makes a picture of the day room transparent where an earlier entry of its
// list takes the point (see RoomCuts).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "assetgen.hpp"

namespace fs = std::filesystem;

namespace assetgen {
namespace {

// Part of every stamp: bump it when the drawing changes so old pictures are
// made again.
constexpr const char* kStampVersion = "png 6";
constexpr int kMaxSide = 8192;
constexpr int kMaxFrames = 9999;
const std::string kUsage = "usage: png PATH WIDTH HEIGHT [COUNT] [alpha] [band=ROWS] [tl|tr|bl|br|corner] [small] [fill=RRGGBB] [rect=X,Y,W,H,RRGGBB]... [hint=TEXT] [room=items:ID|room=faces:ID [apart=ID,...]] [at X Y W H [label X Y]]";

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

// The border of a chosen fill: darker, or lighter when the fill is nearly
// black (a darker border would not show).
Rgba Edge(Rgba c) {
  if (int(c.r) + c.g + c.b >= 60) return Darker(c);
  auto up = [](std::uint8_t v) { return std::uint8_t(std::min(255, v + 48)); };
  return Rgba{up(c.r), up(c.g), up(c.b), 255};
}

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

// The code points of a UTF-8 text; a broken sequence reads as '?'.
std::vector<FT_ULong> CodePoints(const std::string& s) {
  std::vector<FT_ULong> out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    FT_ULong cp = n == 0 ? c : FT_ULong(c & (0x3f >> n));
    bool ok = n < 4 && i + n < s.size();
    for (std::size_t k = 1; ok && k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      ok = (t >> 6) == 2;
      cp = (cp << 6) | (t & 0x3f);
    }
    out.push_back(ok ? cp : '?');
    i += ok ? n + 1 : 1;
  }
  return out;
}

int Advance(FT_Face f, FT_ULong c) {
  if (FT_Load_Char(f, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return 6;
  return int(f->glyph->advance.x >> 6);
}

int Width(FT_Face f, const std::string& s) {
  int w = 0;
  for (FT_ULong c : CodePoints(s)) w += Advance(f, c);
  return w;
}

Ink Write(FT_Face f, const std::vector<std::string>& lines) {
  Ink ink;
  for (const auto& l : lines) ink.w = std::max(ink.w, Width(f, l));
  ink.h = int(lines.size()) * 16;
  ink.on.assign(std::size_t(std::max(ink.w, 1)) * std::max(ink.h, 1), false);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    int pen = 0, base = int(li) * 16 + 12;
    for (FT_ULong c : CodePoints(lines[li])) {
      if (FT_Load_Char(f, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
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

// The name the label shows: the last part of the path without ".png".
std::string LabelText(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
  return name;
}

// The fill moved part of the way towards black or white: readable up close,
// but never as loud as the game's own text. On a chosen fill, which the
// game's texts are written on, the label stays quieter still.
Rgba Quiet(Rgba fill, bool chosen = false) {
  double lum = 0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b;
  const double part = chosen ? 0.2 : 0.4;
  auto mix = [&](std::uint8_t c) {
    double to = lum > 140 ? 0 : 255;
    return std::uint8_t(std::lround(c + (to - c) * part));
  };
  return Rgba{mix(fill.r), mix(fill.g), mix(fill.b), 255};
}

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// Writes the label at its own size in a corner, 2 pixels in; a label wider
// than the picture is shrunk (down to half) and what still does not fit is
// cut.
void Stamp(Canvas& cv, const Ink& ink, Rgba colour, Corner corner, bool small) {
  if (ink.w == 0 || ink.h == 0) return;
  double s = std::min(small ? 0.5 : 1.0, std::min(double(cv.w - 4) / ink.w, double(cv.h - 4) / ink.h));
  s = std::max(s, 0.5);
  int tw = std::min(int(ink.w * s), std::max(cv.w - 4, 1)), th = std::min(int(ink.h * s), std::max(cv.h - 4, 1));
  const bool left = corner == Corner::TopLeft || corner == Corner::BottomLeft;
  const bool top = corner == Corner::TopLeft || corner == Corner::TopRight;
  int ox = left ? 2 : cv.w - 2 - tw, oy = top ? 2 : cv.h - 2 - th;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      if (ink.At(int(x / s), int(y / s))) cv.Set(ox + x, oy + y, colour);
}

struct Spec {
  std::string path;
  int w = 0, h = 0;
  int count = 0;  // 0: a single file
  bool alpha = false;
  int band = 0;  // rows of the opaque bottom band; 0: none
  Corner corner = Corner::TopRight;
  bool cornerSet = false;
  // The drawn part of a transparent layer, when given.
  bool at = false;
  int ax = 0, ay = 0, aw = 0, ah = 0;
  bool label = false;
  int lx = 0, ly = 0;
  // A chosen fill, for pictures the game writes its texts on; otherwise the
  // colour comes from the path.
  bool filled = false;
  Rgba fill{0, 0, 0, 255};
  bool small = false;  // the label at half size, for small marks the game writes on
  // Plain rectangles painted over the fill: a spot the game writes a text of
  // another colour on, or a place the player must find.
  struct Rect {
    int x, y, w, h;
    Rgba colour;
  };
  std::vector<Rect> rects;
  // Lines of a hint telling the player what to do, written in the middle.
  std::vector<std::string> hint;
  // A picture of the day room: its list ("items" or "faces"), its entry,
  // the entries never in the room together with it, and the parts of the
  // picture that earlier entries take (left transparent).
  std::string room, roomID;
  std::vector<std::string> apart;
  struct Cut {
    int x, y, w, h;
  };
  std::vector<Cut> cuts;
};

bool ParseHex(const std::string& s, Rgba* out) {
  if (s.size() != 6 || !std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
    return false;
  }
  const unsigned long v = std::stoul(s, nullptr, 16);
  *out = Rgba{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v), 255};
  return true;
}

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
    const std::string& a = args[i];
    if (a == "alpha" && !sp->alpha && sp->band == 0) {
      sp->alpha = true;
    } else if (a.rfind("band=", 0) == 0 && !sp->alpha && sp->band == 0) {
      if (!ParseInt(a.substr(5), 1, kMaxSide, &sp->band)) return "bad band " + a + "; " + kUsage;
    } else if (a == "corner" && !sp->cornerSet) {
      // Older spelling of "bl" for full-screen pictures.
      sp->cornerSet = true;
      sp->corner = Corner::BottomLeft;
    } else if ((a == "tl" || a == "tr" || a == "bl" || a == "br") && !sp->cornerSet) {
      sp->cornerSet = true;
      sp->corner = a == "tl" ? Corner::TopLeft : a == "tr" ? Corner::TopRight : a == "bl" ? Corner::BottomLeft : Corner::BottomRight;
    } else if (a.rfind("fill=", 0) == 0 && !sp->filled) {
      if (!ParseHex(a.substr(5), &sp->fill)) return "bad fill " + a + "; " + kUsage;
      sp->filled = true;
    } else if (a.rfind("hint=", 0) == 0 && sp->hint.empty()) {
      // "_" stands for a space (words are split at spaces), "|" starts a line.
      std::string text = a.substr(5);
      std::replace(text.begin(), text.end(), '_', ' ');
      std::stringstream in(text);
      for (std::string l; std::getline(in, l, '|');) sp->hint.push_back(l);
      if (sp->hint.empty() || std::all_of(sp->hint.begin(), sp->hint.end(), [](const std::string& l) { return l.empty(); })) {
        return "empty hint; " + kUsage;
      }
    } else if (a == "small" && !sp->small) {
      sp->small = true;
    } else if (a.rfind("rect=", 0) == 0) {
      Spec::Rect r{};
      std::vector<std::string> parts;
      std::stringstream in(a.substr(5));
      for (std::string p; std::getline(in, p, ',');) parts.push_back(p);
      if (parts.size() != 5 || !ParseInt(parts[0], 0, kMaxSide, &r.x) || !ParseInt(parts[1], 0, kMaxSide, &r.y) ||
          !ParseInt(parts[2], 1, kMaxSide, &r.w) || !ParseInt(parts[3], 1, kMaxSide, &r.h) || !ParseHex(parts[4], &r.colour)) {
        return "bad rect " + a + "; " + kUsage;
      }
      sp->rects.push_back(r);
    } else if (a.rfind("room=", 0) == 0 && sp->room.empty()) {
      const std::size_t colon = a.find(':');
      if (colon == std::string::npos || colon + 1 == a.size()) return "bad room " + a + "; " + kUsage;
      sp->room = a.substr(5, colon - 5);
      sp->roomID = a.substr(colon + 1);
      if (sp->room != "items" && sp->room != "faces") return "bad room " + a + "; " + kUsage;
    } else if (a.rfind("apart=", 0) == 0 && sp->apart.empty()) {
      const std::string ids = a.substr(6);
      for (std::size_t i = 0, j; i <= ids.size(); i = j + 1) {
        j = std::min(ids.find(',', i), ids.size());
        if (j == i) return "bad apart " + a + "; " + kUsage;
        sp->apart.push_back(ids.substr(i, j - i));
      }
    } else if (args[i] == "at" && !sp->at) {
      if (i + 4 >= args.size()) return kUsage;
      if (!ParseInt(args[i + 1], 0, kMaxSide, &sp->ax) || !ParseInt(args[i + 2], 0, kMaxSide, &sp->ay) ||
          !ParseInt(args[i + 3], 1, kMaxSide, &sp->aw) || !ParseInt(args[i + 4], 1, kMaxSide, &sp->ah)) {
        return kUsage;
      }
      if (sp->ax + sp->aw > sp->w || sp->ay + sp->ah > sp->h) return "the \"at\" part lies outside the picture; " + kUsage;
      sp->at = true;
      i += 4;
    } else if (args[i] == "label" && sp->at && !sp->label) {
      if (i + 2 >= args.size()) return kUsage;
      if (!ParseInt(args[i + 1], 0, sp->w - 1, &sp->lx) || !ParseInt(args[i + 2], 0, sp->h - 1, &sp->ly)) return kUsage;
      sp->label = true;
      i += 2;
    } else if (i == 2 && ParseInt(args[i], 1, kMaxFrames, &sp->count)) {
    } else {
      return "unexpected argument " + args[i] + "; " + kUsage;
    }
  }
  for (const auto& r : sp->rects) {
    const int w = sp->at ? sp->aw : sp->w, h = sp->at ? sp->ah : sp->h;
    if (r.x + r.w > w || r.y + r.h > h) return "a rect lies outside the picture; " + kUsage;
  }
  if (!sp->apart.empty() && sp->room.empty()) return "apart= needs room=; " + kUsage;
  if (!sp->room.empty() && sp->at) return "room= cannot go with at; " + kUsage;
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

// The hint at the font's own size, each line centred, white on one dark
// backing, in the middle of the picture (cut where it does not fit).
void StampHint(FT_Face font, Canvas& cv, const std::vector<std::string>& lines) {
  std::vector<Ink> inks;
  int w = 0;
  for (const auto& l : lines) {
    inks.push_back(Write(font, {l}));
    w = std::max(w, inks.back().w);
  }
  const int h = int(lines.size()) * 16;
  const int ox = (cv.w - w) / 2, oy = (cv.h - h) / 2;
  for (int y = -2; y < h + 2; ++y)
    for (int x = -3; x < w + 3; ++x) cv.Set(ox + x, oy + y, Rgba{24, 24, 32, 255});
  for (std::size_t i = 0; i < inks.size(); ++i) {
    const Ink& ink = inks[i];
    const int lx = ox + (w - ink.w) / 2, ly = oy + int(i) * 16;
    for (int y = 0; y < ink.h; ++y)
      for (int x = 0; x < ink.w; ++x)
        if (ink.At(x, y)) cv.Set(lx + x, ly + y, Rgba{255, 255, 255, 255});
  }
}

void Paint(FT_Face font, const Spec& sp, int frame, Canvas& cv, bool stamp = true) {
  std::uint32_t h = Hash(sp.path);
  double hue = double(h % 360) + frame * 25.0;
  // A chosen fill barely moves from frame to frame (its blue steps by 3), so
  // the game's texts read the same on every frame, which still differ.
  Rgba fill = sp.filled ? sp.fill : FromHsv(hue, 0.35 + double((h >> 9) % 30) / 100, 0.55 + double((h >> 17) % 30) / 100);
  if (sp.filled) {
    const int b = fill.b + 3 * frame;
    fill.b = std::uint8_t(b <= 255 ? b : fill.b - 3 * frame);
  }
  Rgba rim = sp.filled ? Edge(fill) : Darker(fill);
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
    const int top = sp.band > 0 ? std::max(sp.h - sp.band, 0) : 0;
    for (int y = top; y < sp.h; ++y)
      for (int x = 0; x < sp.w; ++x) {
        bool edge = x == 0 || y == top || x == sp.w - 1 || y == sp.h - 1;
        cv.Set(x, y, edge ? rim : fill);
      }
  }
  for (const auto& r : sp.rects) {
    const Rgba edge = Edge(r.colour);
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        const bool border = x == r.x || y == r.y || x == r.x + r.w - 1 || y == r.y + r.h - 1;
        cv.Set(x, y, border ? edge : r.colour);
      }
  }
  // A small block that walks along the bottom from frame to frame.
  // On a chosen fill it keeps to the last rows, below the game's texts.
  if (sp.count > 1) {
    int side = std::max(2, std::min(sp.w, sp.h) / 8);
    int x0 = (sp.w - side) * frame / (sp.count - 1);
    const int rows = sp.filled ? std::min(side, 3) : side;
    for (int y = sp.h - 1 - rows; y < sp.h - 1; ++y)
      for (int x = x0; x < x0 + side; ++x) cv.Set(x, y, rim);
  }
  Rgba text_colour = Quiet(fill, sp.filled);
  std::string label = LabelText(sp.path);
  if (sp.count > 0) label += "#" + std::to_string(frame);
  Corner corner = sp.corner;
  // A band's label sits on the band.
  if (sp.band > 0 && !sp.cornerSet) corner = Corner::BottomRight;
  if (stamp) Stamp(cv, Write(font, {label}), text_colour, corner, sp.small);
  if (!sp.hint.empty()) StampHint(font, cv, sp.hint);
  for (const auto& c : sp.cuts)
    for (int y = c.y; y < c.y + c.h; ++y)
      for (int x = c.x; x < c.x + c.w; ++x) cv.Set(x, y, Rgba{0, 0, 0, 0});
}

// The label at its own place, one face pixel per picture pixel, on a dark
// backing so it reads on anything.
void StampAt(FT_Face font, const Spec& sp, int frame, Canvas& cv) {
  std::vector<std::string> lines{fs::path(sp.path).filename().string()};
  if (sp.count > 0) lines.push_back("#" + std::to_string(frame));
  Ink ink = Write(font, lines);
  for (int y = -1; y <= ink.h; ++y)
    for (int x = -1; x <= ink.w; ++x) {
      bool on = x >= 0 && y >= 0 && x < ink.w && y < ink.h && ink.At(x, y);
      cv.Set(sp.lx + x, sp.ly + y, on ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 160});
    }
}

std::string Draw(FT_Face font, const Spec& sp, int frame, const fs::path& out) {
  Canvas cv(sp.w, sp.h);
  if (sp.at) {
    Spec part = sp;
    part.w = sp.aw;
    part.h = sp.ah;
    Canvas small(part.w, part.h);
    Paint(font, part, frame, small, !sp.label);
    for (int y = 0; y < part.h; ++y)
      for (int x = 0; x < part.w; ++x) {
        const std::uint8_t* p = &small.px[(std::size_t(y) * part.w + x) * 4];
        if (p[3] != 0) cv.Set(sp.ax + x, sp.ay + y, Rgba{p[0], p[1], p[2], p[3]});
      }
    if (sp.label) StampAt(font, sp, frame, cv);
  } else {
    Paint(font, sp, frame, cv);
  }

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

// ---------------------------------------------------------------- room

// A box of the day room in day units; the game's hit test holds the right
// and bottom edges too.
struct RoomBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Where each list of the room takes its boxes and its order: the table of
// the tree and the list of the start record.
struct RoomList {
  const char* name;
  const char* table;
  const char* list;
};
constexpr RoomList kRoomLists[] = {
    {"items", "scripts/prod/en/items.csv", "Inventory"},
    {"faces", "scripts/prod/en/faces.csv", "Survivors"},
};
constexpr const char* kStartRecord = "data/initial.json";

// The fields of one CSV line; a quoted field may hold commas and doubled
// quotes.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      out.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

bool ParseSigned(const std::string& s, int* out) {
  const bool minus = !s.empty() && s[0] == '-';
  if (!ParseInt(minus ? s.substr(1) : s, 0, kMaxSide, out)) return false;
  if (minus) *out = -*out;
  return true;
}

// The boxes of a table by ID, from the first record of each ID (later ones
// only add quotes). Read once per run.
std::string ReadBoxes(const fs::path& file, const std::map<std::string, RoomBox>** out) {
  static std::map<fs::path, std::pair<std::string, std::map<std::string, RoomBox>>> cache;
  auto [it, fresh] = cache.try_emplace(file);
  auto& [err, boxes] = it->second;
  *out = &boxes;
  if (!fresh) return err;
  std::ifstream in(file);
  std::string text;
  if (!in || !std::getline(in, text)) return err = "cannot read " + file.string();
  auto lower = [](std::string v) {
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v;
  };
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const auto head = CsvFields(text);
  std::size_t col[5];
  const char* names[5] = {"id", "left", "top", "right", "bottom"};
  for (int k = 0; k < 5; ++k) {
    const auto named = [&](const std::string& h) { return lower(h) == names[k]; };
    col[k] = std::size_t(std::find_if(head.begin(), head.end(), named) - head.begin());
    if (col[k] == head.size()) return err = std::string("no ") + names[k] + " column in " + file.string();
  }
  for (int number = 2; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    const auto f = CsvFields(text);
    if (f.size() < head.size() || boxes.count(f[col[0]]) != 0) continue;
    RoomBox b;
    if (!ParseSigned(f[col[1]], &b.left) || !ParseSigned(f[col[2]], &b.top) || !ParseSigned(f[col[3]], &b.right) ||
        !ParseSigned(f[col[4]], &b.bottom)) {
      return err = file.string() + ":" + std::to_string(number) + ": bad box";
    }
    boxes[f[col[0]]] = b;
  }
  return err;
}

// The IDs of a list of the start record, in its order. Read once per run.
std::string ReadOrder(const fs::path& file, const std::string& list, const std::vector<std::string>** out) {
  static std::map<std::pair<fs::path, std::string>, std::pair<std::string, std::vector<std::string>>> cache;
  auto [it, fresh] = cache.try_emplace({file, list});
  auto& [err, ids] = it->second;
  *out = &ids;
  if (!fresh) return err;
  const auto j = nlohmann::json::parse(ReadAll(file), nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains(list) || !j[list].is_array()) {
    return err = "no list " + list + " in " + file.string();
  }
  for (const auto& e : j[list]) {
    if (!e.is_object() || !e.contains("ID") || !e["ID"].is_string()) {
      return err = "an entry of " + list + " in " + file.string() + " has no ID";
    }
    ids.push_back(e["ID"].get<std::string>());
  }
  return err;
}

// The room's hit test gives a point to the first present entry of a list
// whose box holds it, while the later entries are drawn over the earlier
// ones: so a room picture is left transparent wherever the box of an
// earlier entry of its list reaches, and what shows is what a press there
// takes. Entries named apart are never in the room together with it and
// take nothing from it. The cut reaches a unit past the earlier box on
// every side: the game draws a picture from its box's rounded corner and
// scales it, so at a screen width that is no multiple of 960 its pixels
// and the earlier box's rounded edges can miss each other by a pixel.
std::string RoomCuts(const fs::path& tree, Spec* sp) {
  if (tree.empty()) return "room= needs the tree (--tree DIR)";
  const RoomList* list = nullptr;
  for (const auto& l : kRoomLists) {
    if (sp->room == l.name) list = &l;
  }
  const std::map<std::string, RoomBox>* boxes = nullptr;
  const std::vector<std::string>* order = nullptr;
  if (std::string err = ReadBoxes(tree / list->table, &boxes); !err.empty()) return err;
  if (std::string err = ReadOrder(tree / kStartRecord, list->list, &order); !err.empty()) return err;
  auto box = [&](const std::string& id, RoomBox* b) {
    const auto it = boxes->find(id);
    if (it == boxes->end()) return "no box for " + id + " in " + list->table;
    *b = it->second;
    return std::string();
  };
  RoomBox own;
  if (std::string err = box(sp->roomID, &own); !err.empty()) return err;
  if (own.right - own.left != sp->w || own.bottom - own.top != sp->h) {
    return "the picture is " + std::to_string(sp->w) + "x" + std::to_string(sp->h) + " but the box of " + sp->roomID +
           " is " + std::to_string(own.right - own.left) + "x" + std::to_string(own.bottom - own.top);
  }
  const auto at = std::find(order->begin(), order->end(), sp->roomID);
  for (const auto& id : sp->apart) {
    if (std::find(order->begin(), order->end(), id) == order->end()) return id + " is not in the list " + list->list;
  }
  if (at == order->end()) return sp->roomID + " is not in the list " + list->list;
  for (auto it = order->begin(); it != at; ++it) {
    if (std::find(sp->apart.begin(), sp->apart.end(), *it) != sp->apart.end()) continue;
    RoomBox q;
    if (std::string err = box(*it, &q); !err.empty()) return err;
    const int x0 = std::max(q.left - 1 - own.left, 0), x1 = std::min(q.right + 1 - own.left, sp->w - 1);
    const int y0 = std::max(q.top - 1 - own.top, 0), y1 = std::min(q.bottom + 1 - own.top, sp->h - 1);
    if (x0 <= x1 && y0 <= y1) sp->cuts.push_back({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
  }
  return "";
}

std::string Generate(const Line& line, const fs::path& root) {
  Spec sp;
  if (std::string err = Parse(line.path, line.args, &sp); !err.empty()) return err;
  if (!sp.room.empty()) {
    if (std::string err = RoomCuts(line.tree, &sp); !err.empty()) return err;
  }
  fs::path target = root / sp.path;
  std::error_code ec;
  fs::create_directories(sp.count > 0 ? target : target.parent_path(), ec);
  if (ec) return "cannot make folder for " + sp.path + ": " + ec.message();
  // The stamp beside the output: a dotfile, so it is never packed.
  fs::path stamp = sp.count > 0 ? target / ".frames.line" : target.parent_path() / ("." + target.filename().string() + ".line");
  std::string want = std::string(kStampVersion) + "\n" + line.text + "\n";
  // A room picture is made again when the tables move a box over it.
  for (const auto& c : sp.cuts) {
    want += "cut " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.w) + " " +
            std::to_string(c.h) + "\n";
  }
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
