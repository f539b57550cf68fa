// The content of one phone screen: an article (free-flowing lines with links,
// ten lines shown) or a table (rows in fixed boxes, four shown). A page is
// built once with AddRow, then only read: drawing and input change nothing
// but the Input they are given, which the screen owns.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/constant/pixel/pixel.hpp"

namespace game::layout::midnight::page {

using constant::pixel::CellphonePixel;

// The view of a page: first shown line (or row) and the selected link (or row).
struct Input {
  int ScrollOffset = 0;
  int CursorY = 0;
  bool operator==(const Input&) const = default;
};

using Align = int;
inline constexpr Align ALIGN_LEFT = 0;
inline constexpr Align ALIGN_CENTER = 1;
inline constexpr Align ALIGN_RIGHT = 2;
// Left, with the second compound starting 100 units from the line's start.
inline constexpr Align ALIGN_TWO_COLUMNS = 3;
// Starts 4 units in, lines at most 130 units wide.
inline constexpr Align ALIGN_INDENT = 4;

// One element of a compound's layout: an image, or a line break.
struct image {
  engine::Image img;
  bool newline = false;
  std::optional<engine::Color> color;
  bool hasOriginalColor = false;
};

struct TextCompound {
  std::string Text;
  // "link", "visited", "disabled", "purple", "yellow"; other words are ignored.
  std::vector<std::string> Classes;
  // Wrap width in display columns; 0 stands for 23.
  int Runewidth = 0;

  std::optional<engine::Color> BackgroundColor() const;
  // Fails only for an emoji picture missing from the tree.
  engine::Result<std::vector<image>> Images() const;
  bool IsLink() const;
  CellphonePixel PaddingRight() const { return -1; }
  std::optional<engine::Color> ClassColor() const;
};

// A picture of images/midnight/inline/<Name>.png, drawn in its own colours.
struct ImageCompound {
  std::string Name;

  std::optional<engine::Color> BackgroundColor() const { return std::nullopt; }
  engine::Result<std::vector<image>> Images() const;
  bool IsLink() const { return false; }
  CellphonePixel PaddingRight() const;
};

using Compound = std::variant<TextCompound, ImageCompound>;

struct item {
  int linkID = -1;
  engine::Image img;
  CellphonePixel width;
  std::optional<engine::Color> color;
  bool hasOriginalColor = false;
  bool isLink() const { return linkID >= 0; }
};

struct line {
  Align align = ALIGN_LEFT;
  CellphonePixel width;
  std::vector<item> Items;
  std::optional<engine::Color> BackgroundColor;
  CellphonePixel maxWidth() const { return align == ALIGN_INDENT ? 130 : 138; }
};

// Where a link lies: on line LineNo, from Left to Right units after the
// line's start.
struct articleLinkPositionLine {
  int LineNo = 0;
  CellphonePixel Left;
  CellphonePixel Right;
  bool operator==(const articleLinkPositionLine&) const = default;
};

struct articleLinkPosition {
  std::vector<articleLinkPositionLine> Lines;
  int Top() const { return Lines.empty() ? 0 : Lines.front().LineNo; }
  int Bottom() const { return Lines.empty() ? 0 : Lines.back().LineNo; }
};

class Page {
 public:
  virtual ~Page() = default;
  // An image that cannot be loaded is a fault: every picture is in the tree.
  virtual void AddRow(Align align, const std::vector<Compound>& compounds) = 0;
  virtual int DisplayedLineCount() const = 0;
  virtual void Draw(engine::Image& screen, const Input& in) const = 0;
  // The wheel and the pointer of this tick.
  virtual void Mouse(Input& in) const = 0;
  virtual void PressKeyDown(Input& in) const = 0;
  virtual void PressKeyUp(Input& in) const = 0;
  virtual int TotalLineCount() const = 0;
};

class Article : public Page {
 public:
  void AddRow(Align align, const std::vector<Compound>& compounds) override;
  int DisplayedLineCount() const override { return 10; }
  void Draw(engine::Image& screen, const Input& in) const override;
  void Mouse(Input& in) const override;
  void PressKeyDown(Input& in) const override;
  void PressKeyUp(Input& in) const override;
  int TotalLineCount() const override { return int(Lines.size()); }

  std::vector<line> Lines;
  std::map<int, articleLinkPosition> linkPositions;
  int lastLinkID = -1;

  // Left x of a line in phone units (fractional for centred lines).
  static double LineLeft(const line& l);
};

struct tableRow {
  std::vector<line> lines;
};

class Table : public Page {
 public:
  void AddRow(Align align, const std::vector<Compound>& compounds) override;
  int DisplayedLineCount() const override { return 4; }
  void Draw(engine::Image& screen, const Input& in) const override;
  void Mouse(Input& in) const override;
  void PressKeyDown(Input& in) const override;
  void PressKeyUp(Input& in) const override;
  int TotalLineCount() const override { return int(Rows.size()); }
  // Rows are links when the first item of the first row is one.
  bool isLink() const;

  std::vector<tableRow> Rows;
};

std::shared_ptr<Article> NewArticle();
std::shared_ptr<Table> NewTable();

// Top of display line n (0 at the first shown line) in screen pixels.
double LineTopY(int n);

// The code points drawn from emoji pictures in place of the font.
bool IsEmojiWithGlyph(char32_t c);
// "images/midnight/emojis/U+2600.png" for U+2600.
std::string EmojiPath(char32_t c);

}  // namespace game::layout::midnight::page
