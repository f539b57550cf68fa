/*
 * Builds phone pages and shows them through an Input that holds the scroll position and the
 * selection. AddRow turns compounds into images, one per character or picture, and stores them as
 * measured lines; Draw, the key handlers and Mouse then read that layout. Glyph cells and loaded
 * pictures are shared by all pages through one cache. Articles flow compounds together, wrap them
 * and select by link number, while tables start every compound on its own line, cut lines at the
 * edge and select by row number.
 */
#include "game/layout/midnight/page/page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "engine/fault.hpp"
#include "engine/input.hpp"
#include "engine/redraw.hpp"
#include "engine/text.hpp"
#include "game/layout/midnight/midnight.hpp"
#include "game/settings/settings.hpp"
#include "game/util/animation.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/wrap.hpp"

namespace game::layout::midnight::page {

namespace {

using constant::pixel::CellphonePixelf;

constexpr int DEFAULT_RUNEWIDTH = 23;
constexpr int CONTENT_LEFT = 249;
// Ends at 249 + 138 = 387, the right edge of the display's click area. line::maxWidth repeats the
// 138 as a literal, so change both together.
constexpr int CONTENT_WIDTH = 138;
// DisplayedLineCount returns this number and the table's 4 as literals, so a change here has to be
// made there too.
constexpr int ARTICLE_LINES = 10;
constexpr int TABLE_ROWS = 4;
constexpr engine::Color BLACK{0, 0, 0, 255};
constexpr engine::Color WHITE{255, 255, 255, 255};
constexpr engine::Color TABLE_RULE{152, 177, 193, 255};

// Every code point listed needs a picture at its EmojiPath: Images fails without one, and AddRow
// turns that into a fault.
constexpr std::array<char32_t, 26> kEmojis = {
    0x1F4A6, 0x1F493, 0x1F604, 0x1F609, 0x2600,  0x2757,  0x2935,  0x266A,  0x1F601, 0x1F3A8, 0x1F359, 0x1F370, 0x1F62B,
    0x1F4D8, 0x264E,  0x2601,  0x2614,  0x1F605, 0x2460,  0x2461,  0x2462,  0x2463,  0x1F4EC, 0x1F4EB, 0x1F4DE, 0x1F4F2};

// The face of the first layout, kept for the run, and one picture per
// character: the glyph in a cell one pixel wider than its advance.
struct Glyphs {
  engine::Face face;
  std::unordered_map<char32_t, engine::Image> cells;
  std::unordered_map<std::string, engine::Image> pictures;
};

Glyphs& Cache() {
  static Glyphs g{util::fontutil::Font(), {}, {}};
  return g;
}

// The returned reference stays valid as more cells are added, because an unordered_map does not
// move its elements when it rehashes.
const engine::Image& Cell(char32_t c) {
  Glyphs& g = Cache();
  auto it = g.cells.find(c);
  if (it != g.cells.end()) return it->second;
  // The advance is cut to a whole number first: 12.6 gives a cell 13 wide.
  // TextCompound::PaddingRight takes the extra one off again, so the next glyph starts 12 units
  // on.
  const int width = int(g.face.Advance(c)) + 1;
  engine::Image cell = engine::Image::New(width, int(g.face.LineHeight()));
  std::string s;
  util::AppendUTF8(s, c);
  // Pages keep their cells: should the GPU lose the cell's pixels, the
  // engine draws it again.
  auto draw = [s, face = g.face](engine::Image& img) { engine::DrawText(img, s, face, engine::DrawTextOptions{}); };
  draw(cell);
  // The redraw can run long after this call, so the lambda holds its own copies of the string and
  // the face.
  engine::SetRedraw(cell, draw);
  return g.cells.emplace(c, std::move(cell)).first->second;
}

engine::Result<engine::Image> Picture(const std::string& path) {
  Glyphs& g = Cache();
  auto it = g.pictures.find(path);
  if (it != g.pictures.end()) return it->second;
  auto img = util::LoadImage(path);
  if (!img) return engine::Fail(img.error());
  g.pictures.emplace(path, *img);
  return *img;
}

bool HasClass(const std::vector<std::string>& classes, std::string_view c) {
  return std::find(classes.begin(), classes.end(), c) != classes.end();
}

engine::Result<std::vector<image>> ImagesOf(const Compound& c) {
  return std::visit([](const auto& v) { return v.Images(); }, c);
}
bool IsLinkOf(const Compound& c) {
  return std::visit([](const auto& v) { return v.IsLink(); }, c);
}
CellphonePixel PaddingOf(const Compound& c) {
  return std::visit([](const auto& v) { return v.PaddingRight(); }, c);
}
std::optional<engine::Color> BackgroundOf(const Compound& c) {
  return std::visit([](const auto& v) { return v.BackgroundColor(); }, c);
}

std::vector<image> ImagesOrFault(const Compound& c) {
  auto images = ImagesOf(c);
  if (!images) engine::Fault(images.error().Message());
  return std::move(*images);
}

double Px(double units) { return CellphonePixelf(units).ToFloat64(); }

// x is in phone units, but top is already in screen pixels. Pictures keep their own colours even
// on a selected link.
void DrawItem(engine::Image& screen, const item& it, double x, double top, engine::Color textColor) {
  auto opts = constant::pixel::CellphoneOption();
  opts.geom.Translate(Px(x), top);
  if (!it.hasOriginalColor) opts.color.ScaleWithColor(textColor);
  screen.DrawImage(it.img, opts);
}

}  // namespace

bool IsEmojiWithGlyph(char32_t c) { return std::find(kEmojis.begin(), kEmojis.end(), c) != kEmojis.end(); }

std::string EmojiPath(char32_t c) { return fmt::format("images/midnight/emojis/U+{:X}.png", std::uint32_t(c)); }

double LineTopY(int n) {
  return double(util::fontutil::Scale(util::fontutil::LAYOUT_NORMAL)) * n * 12 * 1.25 + CellphonePixelf(65).ToFloat64();
}

std::optional<engine::Color> TextCompound::ClassColor() const {
  static const std::array<std::pair<std::string_view, engine::Color>, 5> order = {{
      {"disabled", {51, 51, 51, 255}},
      {"visited", {85, 26, 139, 255}},
      {"link", {0, 0, 238, 255}},
      {"purple", {200, 0, 220, 255}},
      {"yellow", {238, 238, 0, 255}},
  }};
  // The order of the table decides, not the order in Classes: link together with visited gives the
  // visited colour.
  for (const auto& [name, color] : order) {
    if (HasClass(Classes, name)) return color;
  }
  return std::nullopt;
}

std::optional<engine::Color> TextCompound::BackgroundColor() const {
  if (HasClass(Classes, "yellow")) return BLACK;
  return std::nullopt;
}

bool TextCompound::IsLink() const { return HasClass(Classes, "link"); }

engine::Result<std::vector<image>> TextCompound::Images() const {
  const std::string wrapped =
      util::PrimitiveWrapText(Text, Runewidth == 0 ? DEFAULT_RUNEWIDTH : Runewidth, settings::Current().Lang);
  const auto color = ClassColor();
  std::vector<image> out;
  for (char32_t c : util::DecodeUTF8(wrapped)) {
    if (c == U'\n') {
      out.push_back(image{{}, true, std::nullopt, false});
    } else if (IsEmojiWithGlyph(c)) {
      auto pic = Picture(EmojiPath(c));
      if (!pic) {
        std::string ch;
        util::AppendUTF8(ch, c);
        return engine::Fail(engine::Wrapf(pic.error(), "failed to load emoji ({}) image", ch));
      }
      // The colour does not tint the picture, but Article::Draw needs it for the underline or
      // selection bar of a link.
      out.push_back(image{*pic, false, color, true});
    } else {
      out.push_back(image{Cell(c), false, color, false});
    }
  }
  return out;
}

engine::Result<std::vector<image>> ImageCompound::Images() const {
  auto pic = Picture("images/midnight/inline/" + Name + ".png");
  if (!pic) return engine::Fail(pic.error());
  return std::vector<image>{image{*pic, false, std::nullopt, true}};
}

CellphonePixel ImageCompound::PaddingRight() const {
  return (Name == "mail_clock" || Name == "mail_from" || Name == "mail_sub") ? 2 : 0;
}

std::shared_ptr<Article> NewArticle() { return std::make_shared<Article>(); }
std::shared_ptr<Table> NewTable() { return std::make_shared<Table>(); }

// ---------------------------------------------------------------- article

void Article::AddRow(Align align, const std::vector<Compound>& compounds) {
  // The line being filled stays open across compounds, so they follow each other on it until a
  // break or an overflow closes it.
  line cur{align, 0, {}, std::nullopt};
  for (std::size_t k = 0; k < compounds.size(); k++) {
    const Compound& c = compounds[k];
    const auto images = ImagesOrFault(c);
    const bool isLink = IsLinkOf(c);
    // Link numbers run on through the whole article from 0, and Input::CursorY selects by them; -1
    // marks plain content.
    const int linkID = isLink ? ++lastLinkID : -1;
    if (auto bg = BackgroundOf(c)) cur.BackgroundColor = bg;
    const CellphonePixel pad = PaddingOf(c);

    std::vector<articleLinkPositionLine> segments;
    // Records the stretch this compound covers on one line. Lines.size() is the index cur will get
    // once pushed, so seg is restarted after each push.
    articleLinkPositionLine seg{int(Lines.size()), cur.width, cur.width};
    for (const auto& el : images) {
      if (el.newline) {
        segments.push_back(seg);
        Lines.push_back(std::move(cur));
        cur = line{align, 0, {}, std::nullopt};
        seg = {int(Lines.size()), 0, 0};
        continue;
      }
      if (!el.img.Valid()) continue;
      const CellphonePixel w = CellphonePixel(el.img.Width()) + pad;
      item it{linkID, el.img, w, el.color, el.hasOriginalColor};
      // A line filled exactly to its limit still fits. On an indented line at 125 units, an item
      // of 10 makes 135 > 130, so it opens the next line with a segment from 0 to 10.
      if (cur.width + w > cur.maxWidth()) {
        segments.push_back(seg);
        Lines.push_back(std::move(cur));
        cur = line{align, w, {it}, std::nullopt};
        seg = {int(Lines.size()), 0, w};
      } else {
        cur.Items.push_back(it);
        cur.width += w;
        seg.Right += w;
      }
    }
    if (isLink) {
      if (align == ALIGN_CENTER) {
        seg.Left = (CONTENT_WIDTH - cur.width.v) / 2;
        seg.Right = seg.Left + cur.width;
      }
      segments.push_back(seg);
      linkPositions[linkID] = articleLinkPosition{std::move(segments)};
    }
    // Pads the first compound so the second starts 100 units in; a first
    // compound that left nothing on the line has nothing to pad.
    if (align == ALIGN_TWO_COLUMNS && k == 0 && !cur.Items.empty()) {
      // Comes to 100 - cur.width: a first column 30 wide gets 70 more, and one 110 wide is taken
      // back by 10. Link segments are already stored, so the padding does not become clickable.
      const CellphonePixel extra = CellphonePixel(CONTENT_WIDTH) - cur.width - CellphonePixel(38);
      cur.Items.back().width += extra;
      cur.width += extra;
    }
  }
  // The open line is stored even when empty, so a row without compounds becomes one blank line.
  Lines.push_back(std::move(cur));
}

double Article::LineLeft(const line& l) {
  switch (l.align) {
    case ALIGN_CENTER:
      return CONTENT_LEFT + double(CONTENT_WIDTH - l.width.v) / 2;
    case ALIGN_RIGHT:
      return double(CONTENT_LEFT + CONTENT_WIDTH - l.width.v);
    case ALIGN_INDENT:
      return CONTENT_LEFT + 4;
    default:
      return CONTENT_LEFT;
  }
}

void Article::Draw(engine::Image& screen, const Input& in) const {
  const int first = std::max(0, in.ScrollOffset);
  const double lineHeight = util::fontutil::LineHeight(util::fontutil::LAYOUT_NORMAL);
  const double barHeight = double(util::fontutil::Scale(util::fontutil::LAYOUT_NORMAL)) * 15;
  for (int i = first; i < int(Lines.size()) && i < in.ScrollOffset + ARTICLE_LINES; i++) {
    const line& l = Lines[std::size_t(i)];
    double x = LineLeft(l);
    const double top = LineTopY(i - in.ScrollOffset);
    if (l.BackgroundColor) {
      screen.FillRect(float(Px(253)), float(top - Px(4)), float(Px(127)), float(lineHeight + Px(4)), *l.BackgroundColor);
    }
    for (const auto& it : l.Items) {
      engine::Color text = it.color.value_or(BLACK);
      if (it.isLink()) {
        // All items with the selected number get a bar, so a link wrapped over several lines is
        // highlighted on each shown one.
        if (it.linkID == in.CursorY) {
          screen.FillRect(float(Px(x)), float(top), float(Px(double(it.width.v))), float(barHeight), text);
          text = WHITE;
        } else {
          const float y = float(top + lineHeight * 3 / 4);
          screen.DrawLine(float(Px(x)), y, float(Px(x + double(it.width.v))), y, float(Px(1)), text);
        }
      }
      DrawItem(screen, it, x, top, text);
      x += double(it.width.v);
    }
  }
}

void Article::PressKeyUp(Input& in) const {
  auto prev = linkPositions.find(in.CursorY - 1);
  if (prev != linkPositions.end() && prev->second.Bottom() - in.ScrollOffset >= 0) {
    in.CursorY--;
    return;
  }
  if (in.ScrollOffset > 0) {
    in.ScrollOffset--;
    if (prev != linkPositions.end() && prev->second.Bottom() >= in.ScrollOffset) in.CursorY--;
  }
}

void Article::PressKeyDown(Input& in) const {
  auto next = linkPositions.find(in.CursorY + 1);
  if (next != linkPositions.end() && next->second.Top() - in.ScrollOffset < ARTICLE_LINES) {
    in.CursorY++;
    return;
  }
  if (in.ScrollOffset < int(Lines.size()) - ARTICLE_LINES) {
    in.ScrollOffset++;
    if (next != linkPositions.end() && next->second.Top() - in.ScrollOffset < ARTICLE_LINES) in.CursorY++;
  }
}

void Article::Mouse(Input& in) const {
  double wx = 0, wy = 0;
  engine::Wheel(&wx, &wy);
  if (wy > 0 && in.ScrollOffset > 0) {
    in.ScrollOffset--;
  } else if (wy < 0 && in.ScrollOffset < int(Lines.size()) - ARTICLE_LINES) {
    in.ScrollOffset++;
  }
  if (in.ScrollOffset >= int(Lines.size())) return;
  double fx = 0, fy = 0;
  engine::CursorPosition(&fx, &fy);
  const auto x = std::int64_t(fx), y = std::int64_t(fy);
  for (const auto& [id, pos] : linkPositions) {
    for (const auto& seg : pos.Lines) {
      const int n = seg.LineNo - in.ScrollOffset;
      if (!(LineTopY(n) <= double(y) && double(y) < LineTopY(n + 1))) continue;
      const auto left = (CellphonePixel(CONTENT_LEFT) + seg.Left).ToInt();
      const auto right = (CellphonePixel(CONTENT_LEFT) + seg.Right).ToInt();
      // A pointer over no link leaves the selection as it was, while one resting on a link selects
      // it again on each call.
      if (left <= x && x < right) in.CursorY = id;
    }
  }
}

// ---------------------------------------------------------------- table

void Table::AddRow(Align align, const std::vector<Compound>& compounds) {
  tableRow row;
  for (const Compound& c : compounds) {
    const auto images = ImagesOrFault(c);
    // Links need no numbers of their own here, as CursorY picks a row; 0 merely makes item::isLink
    // true.
    const int linkID = IsLinkOf(c) ? 0 : -1;
    const CellphonePixel pad = PaddingOf(c);
    line cur{align, 0, {}, std::nullopt};
    for (const auto& el : images) {
      if (el.newline) {
        row.lines.push_back(std::move(cur));
        cur = line{align, 0, {}, std::nullopt};
        continue;
      }
      if (!el.img.Valid()) continue;
      const CellphonePixel w = CellphonePixel(el.img.Width()) + pad;
      cur.Items.push_back(item{linkID, el.img, w, el.color, el.hasOriginalColor});
      cur.width += w;
      // Rows are cut, never wrapped: the item that crossed the edge stays.
      if (cur.width > cur.maxWidth()) break;
    }
    // Also reached after a cut: the break leaves the whole loop, so later lines of the same
    // compound are dropped too.
    row.lines.push_back(std::move(cur));
  }
  Rows.push_back(std::move(row));
}

bool Table::isLink() const {
  return !Rows.empty() && !Rows.front().lines.empty() && !Rows.front().lines.front().Items.empty() &&
         Rows.front().lines.front().Items.front().isLink();
}

namespace {
// k counts from the first shown row. Four boxes of 38 units span 65 to 217, and neighbours share
// an edge, such as 103 between the first two.
Box RowBox(int k) { return Box{245, 65 + 38 * k, 387, 103 + 38 * k}; }
}  // namespace

void Table::Draw(engine::Image& screen, const Input& in) const {
  const bool links = isLink();
  const int first = std::max(0, in.ScrollOffset);
  for (int i = first; i < int(Rows.size()) && i < in.ScrollOffset + TABLE_ROWS; i++) {
    const int k = i - in.ScrollOffset;
    const Box box = RowBox(k);
    const tableRow& row = Rows[std::size_t(i)];
    const bool highlighted = links && i == in.CursorY;
    for (int edge : {box.Top, box.Bottom}) {
      screen.DrawLine(float(Px(box.Left)), float(Px(edge)), float(Px(box.Right)), float(Px(edge)), 2, TABLE_RULE);
    }
    // The fill covers the rules just drawn for this row and must come before its text. Item
    // colours are used only here; table text is black or white.
    if (highlighted) {
      engine::Color fill = BLACK;
      if (!row.lines.empty() && !row.lines.front().Items.empty()) {
        fill = row.lines.front().Items.front().color.value_or(BLACK);
      }
      screen.FillRect(float(Px(box.Left)), float(Px(box.Top)), float(Px(box.Width())), float(Px(box.Height())), fill);
    }
    for (std::size_t j = 0; j < row.lines.size(); j++) {
      double x = CONTENT_LEFT;
      const double top = Px(box.Top + 4 + 15 * double(j));
      for (const auto& it : row.lines[j].Items) {
        DrawItem(screen, it, x, top, highlighted ? WHITE : BLACK);
        x += double(it.width.v);
      }
    }
  }
}

void Table::PressKeyUp(Input& in) const {
  if (isLink()) {
    // The offset is compared before the cursor moves: from offset 3 and cursor 3, both become 2.
    if (in.ScrollOffset == in.CursorY && in.ScrollOffset > 0) in.ScrollOffset--;
    if (in.CursorY > 0) in.CursorY--;
  } else if (in.ScrollOffset > 0) {
    in.ScrollOffset--;
  }
}

void Table::PressKeyDown(Input& in) const {
  const int rows = int(Rows.size());
  if (isLink()) {
    // With six rows, offset 0 and cursor 3, the cursor is on the last shown row, so the offset
    // becomes 1 and the cursor 4.
    if (in.CursorY - in.ScrollOffset == TABLE_ROWS - 1 && in.ScrollOffset + TABLE_ROWS < rows) in.ScrollOffset++;
    if (in.CursorY < rows - 1) in.CursorY++;
  } else if (in.ScrollOffset + TABLE_ROWS < rows) {
    in.ScrollOffset++;
  }
}

void Table::Mouse(Input& in) const {
  double wx = 0, wy = 0;
  engine::Wheel(&wx, &wy);
  if (wy > 0 && in.ScrollOffset > 0) {
    in.ScrollOffset--;
  } else if (wy < 0 && in.ScrollOffset + TABLE_ROWS < int(Rows.size())) {
    in.ScrollOffset++;
  }
  double fx = 0, fy = 0;
  engine::CursorPosition(&fx, &fy);
  for (int k = 0; k < TABLE_ROWS; k++) {
    // Box::Contains includes all four edges, so a pointer on a shared edge matches two rows;
    // returning at the first match gives it to the upper one.
    if (RowBox(k).Contains(std::int64_t(fx), std::int64_t(fy))) {
      in.CursorY = in.ScrollOffset + k;
      return;
    }
  }
}

}  // namespace game::layout::midnight::page
