// Copies the wide glyphs of one embedded bitmap strike of a font into a
// gzip-compressed BDF file, which the engine's FreeType reads as a face.
// Regional faces only supply wide (12-pixel) glyphs; narrow ones come from
// the general face, so only those are kept, and nothing is scaled: a glyph
// that has no bitmap in the strike is left out.
//
//   fontstrike FONT FAMILY PIXELS OUT.bdf.gz
// FAMILY picks the face of a collection by its family name.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const std::string& msg) {
  std::fprintf(stderr, "fontstrike: %s\n", msg.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Fail("usage: fontstrike FONT FAMILY PIXELS OUT.bdf.gz");
  const std::string family = argv[2];
  const int pixels = std::atoi(argv[3]);
  FT_Library lib;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return Fail("cannot start FreeType");
  for (long i = 0, n = 1; i < n; ++i) {
    if (FT_New_Face(lib, argv[1], i, &face) != 0) return Fail(std::string("cannot open ") + argv[1]);
    n = face->num_faces;
    if (face->family_name != nullptr && family == face->family_name) break;
    FT_Done_Face(face);
    face = nullptr;
  }
  if (face == nullptr) return Fail("no face of the family " + family + " in " + argv[1]);
  int strike = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    if ((face->available_sizes[i].y_ppem + 32) >> 6 == pixels) strike = i;
  }
  if (strike < 0 || FT_Select_Size(face, strike) != 0) return Fail("no bitmap strike of that size");

  std::string glyphs;
  int count = 0;
  FT_UInt gi = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi)) {
    if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
    FT_GlyphSlot s = face->glyph;
    if (s->format != FT_GLYPH_FORMAT_BITMAP || (s->advance.x >> 6) != pixels) continue;
    const FT_Bitmap& bm = s->bitmap;
    const int w = int(bm.width), h = int(bm.rows);
    char head[256];
    std::snprintf(head, sizeof head, "STARTCHAR U+%04lX\nENCODING %lu\nSWIDTH 1000 0\nDWIDTH %d 0\nBBX %d %d %d %d\nBITMAP\n",
                  c, c, pixels, w, h, s->bitmap_left, s->bitmap_top - h);
    glyphs += head;
    for (int y = 0; y < h; ++y) {
      const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
      std::string line;
      for (int x = 0; x < w; x += 8) {
        unsigned byte = 0;
        for (int b = 0; b < 8 && x + b < w; ++b) {
          bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[(x + b) >> 3] >> (7 - ((x + b) & 7))) & 1
                                                        : row[x + b] >= 128;
          if (on) byte |= 0x80u >> b;
        }
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        line += hex;
      }
      glyphs += line + "\n";
    }
    glyphs += "ENDCHAR\n";
    ++count;
  }
  if (count == 0) return Fail("the strike has no wide glyphs");

  char head[512];
  std::snprintf(head, sizeof head,
                "STARTFONT 2.1\nFONT -misc-strike-medium-r-normal--%d-%d0-75-75-c-%d0-iso10646-1\nSIZE %d 75 75\n"
                "FONTBOUNDINGBOX %d %d 0 -%d\nSTARTPROPERTIES 2\nFONT_ASCENT %d\nFONT_DESCENT %d\nENDPROPERTIES\n"
                "CHARS %d\n",
                pixels, pixels, pixels, pixels, pixels, pixels + pixels / 3, pixels / 3, pixels, pixels / 3, count);
  gzFile out = gzopen(argv[4], "wb9");
  if (out == nullptr) return Fail(std::string("cannot write ") + argv[4]);
  std::string all = std::string(head) + glyphs + "ENDFONT\n";
  // gzwrite takes an unsigned length: write in parts.
  for (std::size_t at = 0; at < all.size(); at += 1 << 20) {
    unsigned n = unsigned(std::min<std::size_t>(all.size() - at, 1 << 20));
    if (gzwrite(out, all.data() + at, n) != int(n)) return Fail("write failed");
  }
  if (gzclose(out) != Z_OK) return Fail("write failed");
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return 0;
}
