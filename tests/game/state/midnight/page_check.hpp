// Looks into built phone pages: the colour a line is drawn in, and whether a
// page shows the same lines (places, widths, colours and glyph pictures) as
// one built from the texts a rule asks for.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "game/layout/midnight/page/page.hpp"

namespace phonetest {

namespace pg = game::layout::midnight::page;

inline const pg::Article* AsArticle(const std::shared_ptr<const pg::Page>& p) {
  return dynamic_cast<const pg::Article*>(p.get());
}
inline const pg::Table* AsTable(const std::shared_ptr<const pg::Page>& p) {
  return dynamic_cast<const pg::Table*>(p.get());
}

inline constexpr engine::Color kLinkColor{0, 0, 238, 255};
inline constexpr engine::Color kVisitedColor{85, 26, 139, 255};
inline constexpr engine::Color kDisabledColor{51, 51, 51, 255};

// The colour of the first item of line i; none for a black text or a line
// without items.
inline std::optional<engine::Color> LineColor(const pg::Article& a, std::size_t i) {
  if (i >= a.Lines.size() || a.Lines[i].Items.empty()) return std::nullopt;
  return a.Lines[i].Items.front().color;
}

inline bool SamePixels(const engine::Image& a, const engine::Image& b) {
  if (a.Valid() != b.Valid()) return false;
  if (!a.Valid()) return true;
  const auto pa = a.ReadPixels(), pb = b.ReadPixels();
  return pa.width == pb.width && pa.height == pb.height && pa.rgba == pb.rgba;
}

// Every line alike: alignment, width, and per item its width, colour, link
// and picture.
inline ::testing::AssertionResult SameLines(const pg::Article& got, const pg::Article& want) {
  if (got.Lines.size() != want.Lines.size()) {
    return ::testing::AssertionFailure() << got.Lines.size() << " lines, want " << want.Lines.size();
  }
  for (std::size_t i = 0; i < got.Lines.size(); i++) {
    const auto& g = got.Lines[i];
    const auto& w = want.Lines[i];
    if (g.align != w.align || g.width.v != w.width.v || g.Items.size() != w.Items.size()) {
      return ::testing::AssertionFailure() << "line " << i << ": align " << g.align << " width " << g.width.v << " items "
                                           << g.Items.size() << ", want align " << w.align << " width " << w.width.v
                                           << " items " << w.Items.size();
    }
    for (std::size_t k = 0; k < g.Items.size(); k++) {
      const auto& gi = g.Items[k];
      const auto& wi = w.Items[k];
      if (gi.width.v != wi.width.v || gi.color != wi.color || gi.linkID != wi.linkID ||
          gi.hasOriginalColor != wi.hasOriginalColor || !SamePixels(gi.img, wi.img)) {
        return ::testing::AssertionFailure() << "line " << i << " item " << k << " differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace phonetest
