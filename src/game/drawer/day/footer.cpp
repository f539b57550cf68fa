// The dialogue footer: the speaker's name, the typed part of the line with
// its phone tremble or karaoke wave, the line-complete marker, the voice
// blips, and the backlog overlay.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/random.hpp"
#include "game/drawer/day/day.hpp"
#include "game/drawer/day/shared.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/uitext.hpp"
#include "game/util/wrap.hpp"
#include "game/windowstate/sound.hpp"

namespace game::drawer::day {

namespace {

using shared::isKnown;
using constant::pixel::DayOption;
using constant::pixel::DayPixel;

// Update and drawing are split: updateFooter moves the footer animations, the phone angles and the
// voice timer, and the const draw methods later turn them into pictures. The text comes from the
// script's last spoken line and its typed part in ShownMsg. Three helpers, for font layout, width
// and top edge, test the same condition, an open scene without the backlog, so name, text and
// marker change layout together. The backlog lays its entries upward from the newest.
constexpr int kNameWidth = 80;

// Width of a row in screen pixels, counting a letter as half of a 12 pixel glyph at the layout's
// scale. The glyph is floored before the product: at scale 2, 44 letters give 44 * 24 / 2 = 528.
int mainWidth(int letters, int layout) { return letters * int(std::floor(12.0 * util::fontutil::Scale(layout))) / 2; }

}  // namespace

std::string Day::shownName(const std::string& id, const std::string& name) const {
  if (name.empty()) return "";
  return isKnown(state, id) ? name : util::GetLocalizedText("day", "unknown_name");
}

int Day::dialogueFontLayout() const { return state.IsOpen && !state.IsBacklogVisible ? 2 : 1; }

int Day::dialogueMainWidth() const {
  const bool open = state.IsOpen && !state.IsBacklogVisible;
  return mainWidth(open ? state::day::LETTERS_PER_ROW_OPEN : state::day::LETTERS_PER_ROW_NORMAL, dialogueFontLayout());
}

// In unscaled day pixels; the callers multiply by DayScale. The 405 is also where drawBacklog
// starts, so the newest entry takes the place of the dialogue line.
std::int64_t Day::dialogueTopY() const { return state.IsOpen && !state.IsBacklogVisible ? 445 : 405; }

void Day::updateFooter() {
  if (state.IsOpen) {
    openedFooter.Update(1);
  } else {
    normalFooter.Update(1);
  }
  updateIcons();
  if (state.LetterEffect == "phone" || state.LetterEffect == "karaoke") {
    tick.Every(1, 3, [&](std::int64_t) { updatePhoneEffect(); });
  }
  indicator.Update(1);
  // The timer has to move before playVoice, which tests the new time against its two periods.
  voiceTick.Advance(1);
  playVoice();
}

void Day::updatePhoneEffect() {
  const std::u32string text = util::DecodeUTF8(state.ShownMsg);
  phoneOffsetRadians.clear();
  phoneOffsetRadians.reserve(text.size());
  // One angle for a code point, not for a byte, to match the glyph index in drawFullMsg. Text
  // typed after this has no angle until the next refresh.
  for (std::size_t i = 0; i < text.size(); ++i) phoneOffsetRadians.push_back(2 * std::numbers::pi * engine::random::Fraction());
}

void Day::playVoice() {
  const auto last = state.Scripter.LastSay();
  const auto* cur = state.Scripter.Current();
  // The last line can outlive its command, so the survivors' blip also needs the script to stand
  // on a line right now.
  const bool saying = cur != nullptr && std::holds_alternative<script::Say>(*cur);
  voiceTick.Every(1, 3, [&](std::int64_t n) {
    if (state.ShouldMessageFullyShown || state.IsBlackFramePlaying || state.HasMetaScreen() || state.IsIntro) return;
    if (state.LetterEffect == "karaoke") return;
    if (state.LetterEffect == "phone" && n % 2 == 0) return;
    if (saying && last && last->SpeakerID != "oriha") windowstate::Play(survivorVoice);
  });
  voiceTick.Every(1, 4, [&](std::int64_t) {
    if (state.ShouldMessageFullyShown || state.IsSuspended() || state.IsBlackFramePlaying) return;
    if (last && last->SpeakerID == "oriha") windowstate::Play(orihaVoice);
  });
}

void Day::drawFooter(engine::Image& screen) const {
  if (state.IsOpen) {
    if (state.IsBlackFramePlaying) return;
    // In the open scene an interrupt leaves the icons alone on screen. Outside it the footer
    // picture stays too, and drawDialogue drops the text.
    if (!state.InterruptTick.GetState().empty()) {
      drawIcons(screen);
      return;
    }
    openedFooter.Draw(screen, DayOption());
  } else {
    normalFooter.Draw(screen, DayOption());
  }
  drawDialogue(screen);
  drawIcons(screen);
  if (state.ShouldMessageFullyShown && !state.IsSuspended()) {
    const double W = constant::pixel::ScreenWidth();
    const double H = W * 540.0 / 960.0;
    const double s = constant::pixel::DayScale();
    auto o = DayOption();
    // The marker sits right of the text column by 80 - 5 - 10 = 65 units and 40 above the bottom;
    // at width 960 and scale 1 that is y = 500.
    o.geom.Translate(0.5 * (W + dialogueMainWidth()) + (kNameWidth - 5 - 10) * s, H - (30 + 10) * s);
    indicator.Draw(screen, o);
  }
}

void Day::drawDialogue(engine::Image& screen) const {
  if (!state.InterruptTick.GetState().empty()) return;
  const auto line = state.Scripter.LastSay();
  if (!line) return;
  drawNameMsg(screen, *line);
  drawFullMsg(screen, *line);
}

void Day::drawNameMsg(engine::Image& screen, const script::Say& line) const {
  const auto speaker = resource::GetSpeaker(line.SpeakerID);
  const std::string name = shownName(speaker.ID, speaker.Name);
  if (name.empty()) return;
  const int L = dialogueFontLayout();
  const std::int64_t W = constant::pixel::ScreenWidth();
  const double s = constant::pixel::DayScale();
  const double margin = double((W - dialogueMainWidth()) / 2);
  auto o = util::fontutil::Option(L);
  o.color.ScaleWithColor(speaker.Color);
  o.geom.Translate(margin - kNameWidth * s, double(dialogueTopY()) * s);
  engine::DrawText(screen, name, font, o);
}

void Day::drawFullMsg(engine::Image& screen, const script::Say& line) const {
  const int L = dialogueFontLayout();
  const int scale = util::fontutil::Scale(L);
  const std::int64_t W = constant::pixel::ScreenWidth();
  const double s = constant::pixel::DayScale();
  double x0 = double((W - dialogueMainWidth()) / 2);
  // A centred line is measured by its full statement, not the typed part, so it does not slide
  // sideways while letters appear.
  if (line.SpeakerID == "center") {
    double w = 0, h = 0;
    engine::Measure(line.Statement, font, 0, &w, &h);
    x0 = double((W - std::int64_t(std::floor(scale * w))) / 2);
  }
  const double y0 = double(dialogueTopY()) * s;
  engine::DrawTextOptions layoutOpts;
  layoutOpts.line_spacing = util::fontutil::Option(L).line_spacing;
  const auto glyphs = engine::AppendGlyphs(state.ShownMsg, font, layoutOpts);
  const bool effects = !state.IsBacklogVisible;
  const std::size_t angles = phoneOffsetRadians.size();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const auto& g = glyphs[i];
    if (!g.image.Valid()) continue;
    double dx = 0, dy = 0;
    if (effects) {
      if (state.IsOpen) dx += 20 * s;
      // The tremble moves a glyph one scaled unit in the direction of its angle. The player
      // character's own lines stay still, and so do glyphs typed since the last refresh.
      if (state.LetterEffect == "phone" && line.SpeakerID != state.PlayerCharacter && i < angles) {
        dx += std::cos(phoneOffsetRadians[i]) * s;
        dy += std::sin(phoneOffsetRadians[i]) * s;
      } else if (state.LetterEffect == "karaoke" && i > 0 && i < angles) {
        // The wave is vertical and borrows the angle of the glyph before, so the first glyph does
        // not move.
        dy += std::sin(phoneOffsetRadians[i - 1]) * s;
      }
    }
    engine::DrawImageOptions o;
    o.geom.Scale(scale, scale);
    o.geom.Translate(x0 + g.x * scale + dx, y0 + g.y * scale + dy);
    screen.DrawImage(g.image, o);
  }
}

void Day::drawBacklog(engine::Image& screen) const {
  if (!state.IsBacklogVisible) return;
  const std::int64_t W = constant::pixel::ScreenWidth();
  const double H = double(W) * 540.0 / 960.0;
  const double s = constant::pixel::DayScale();
  screen.FillRect(0, 0, float(W), float(H), engine::Color{0, 0, 0, 150});
  auto panel = DayOption();
  panel.geom.Translate(0.5 * (double(W) - 725 * s), 0);
  screen.DrawImage(backlogBG, panel);

  const double margin = double((W - mainWidth(state::day::LETTERS_PER_ROW_NORMAL, 1)) / 2);
  const std::int64_t scroll = state.BacklogScrollPosition.ToInt();
  const std::int64_t lineHeight = std::int64_t(util::fontutil::LineHeight(1));
  std::int64_t top = DayPixel(405).ToInt();
  bool first = true;
  const auto& keys = state.Scripter.Backlog;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    const auto say = state.Scripter.At(*it);
    if (!say) continue;
    const std::string text = util::WrapText(say->Statement, state::day::LETTERS_PER_ROW_NORMAL, state.Scripter.Lang);
    const std::int64_t lines = 1 + std::int64_t(std::count(text.begin(), text.end(), '\n'));
    // The first entry keeps its top; an older one rises by the gap and its own height. With a gap
    // of 10 and lines of 24, a two-line entry goes from 405 to 405 - 10 - 48 = 347.
    if (!first) top = top - DayPixel(state::day::BACKLOG_ENTRY_GAP).ToInt() - lines * lineHeight;
    first = false;
    const auto speaker = resource::GetSpeaker(say->SpeakerID);
    const std::string name = shownName(speaker.ID, speaker.Name);
    if (!name.empty()) {
      auto o = util::fontutil::Option(1);
      o.color.ScaleWithColor(speaker.Color);
      o.geom.Translate(margin - kNameWidth * s, double(top + scroll));
      engine::DrawText(screen, name, font, o);
    }
    auto o = util::fontutil::Option(1);
    o.geom.Translate(margin, double(top + scroll));
    engine::DrawText(screen, text, font, o);
  }

  // The box and the icon's translation below share the corner 797, 500 and must move together, or
  // the hover would miss the picture.
  const layout::day::Box close{797, 500, 818, 521};
  const auto c = state.CursorPosition();
  auto o = DayOption();
  o.geom.Translate(797 * s, 500 * s);
  screen.DrawImage(xIcon.Current(close.Contains(c.X, c.Y)), o);
}

}  // namespace game::drawer::day
