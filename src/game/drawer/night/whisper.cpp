// The whispered line, glyph by glyph, and the answer words on their boxes.
#include <algorithm>
#include <cmath>

#include "engine/random.hpp"
#include "game/drawer/night/night.hpp"
#include "game/fx/fx.hpp"
#include "game/resource/resource.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"

namespace game::drawer::night {

namespace {

using constant::pixel::DayPixelf;
using constant::pixel::NightPixel;
using constant::pixel::NightPixelf;
using state::night::FloatingIn;
using state::night::FloatingOut;
using state::night::FullyVisible;
using state::night::NoText;

// The engine's text calls take UTF-8, while the state holds one char32_t per letter. The value
// range picks one to four bytes, with the high bits in the lead byte and six bits in each
// following byte: U+3042 becomes E3 81 82.
std::string toUTF8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const engine::Color kWhite{255, 255, 255, 255};

}  // namespace

// ---------------------------------------------------------------- whisper

void Night::updateWhisper() {
  util::debugprint::Add("cake:", actualCake);
  const std::string text = toUTF8(state.Whisper.ShownMsg);
  // Glyphs are rebuilt only when the shown text changes, which also limits the voice to one play
  // per change, however many letters were added in that tick.
  if (text != lastShownMsg) {
    glyphs = engine::AppendGlyphs(text, font, engine::DrawTextOptions{});
    lastShownMsg = text;
    // A space followed by a single one-byte character is silent: " a" plays nothing, while "a "
    // does. The size is in bytes, so a space followed by a non-ASCII letter is longer than 2 and
    // does play.
    const bool lone = text.size() == 2 && text[0] == ' ';
    if (!text.empty() && !lone && !state.IsDying()) orihaVoice.Play();
  }
  // Zero means that floating out has not been recorded. The first FloatingOut update stores the
  // current count and later ones leave it alone, giving the drawing code a fixed start to measure
  // from; FloatingIn clears it for the next line.
  if (state.Whisper.Status == FloatingIn) {
    whisperFloatedOutAt = 0;
  } else if (state.Whisper.Status == FloatingOut && whisperFloatedOutAt == 0) {
    whisperFloatedOutAt = state.Whisper.TotalTick.Elapsed();
  }
}

void Night::drawWhisper(engine::Image& screen) const {
  if (util::debugprint::ShouldHideSpoiler() || messageEmpty) return;
  const int f = util::fontutil::Scale(util::fontutil::LAYOUT_LARGE);
  const auto info = resource::Night(state.Scripter.Cake).Whisper;
  const double left = NightPixelf(double(info.Left.v)).ToFloat64();
  const double top = NightPixelf(double(info.Top.v)).ToFloat64();
  const std::int64_t T = state.Whisper.TotalTick.Elapsed();
  const std::int64_t k = state.FloatInTicksPerLetter();
  const std::int64_t o1 = NightPixelf(1.5).ToInt();
  const std::int64_t P = NightPixel(160).ToInt();
  const bool out = state.Whisper.Status == FloatingOut;
  const double lineStep = NightPixelf(16).ToFloat64();

  // Two pens run side by side: x in screen pixels, for placing the letters, and penLine in
  // unscaled face pixels, for undoing the position that the glyph layout already gave them.
  std::int64_t L = 0;
  double x = 0;
  double penLine = 0;  // the layout's own pen on this line, in face pixels
  std::size_t i = 0;
  for (char32_t c : state.Whisper.ShownMsg) {
    // A line break resets both pens but does not advance i, so glyphs must hold one entry for each
    // character other than a line break. If it holds fewer, the loop below stops early.
    if (c == U'\n') {
      ++L;
      x = 0;
      penLine = 0;
      continue;
    }
    if (i >= glyphs.size()) break;
    const engine::Glyph& g = glyphs[i];
    const double advance = font.Advance(c);

    // Letter i starts k ticks after the one before it and drops in from above by P / cnt. With k =
    // 5, letter 3 at T = 15 has cnt 2 and hangs P / 2 high; at T = 23 cnt is 10 and the gap is P /
    // 10. Raising cnt to at least 1 avoids a division by zero and holds waiting letters P above
    // their place. Odd letters rest o1 lower than even ones.
    std::int64_t cnt = T - std::int64_t(i) * k + 2;
    if (cnt <= 0) cnt = 1;
    std::int64_t dy = o1 * std::int64_t(i % 2) - P / cnt;
    engine::Color color = kWhite;
    if (out) {
      // Letters leave one tick apart, in reading order. While e is negative the letter's turn has
      // not come, and it keeps its place and colour.
      const std::int64_t e = T - whisperFloatedOutAt - std::int64_t(i);
      if (e >= 30) {
        dy -= P;
      } else if (e >= 0) {
        dy += P / (30 - e) - P / 30;
      }
      if (e > 28) {
        // The value reaches 0 at e = 49, and the clamp keeps later, negative results from wrapping
        // round in the 8-bit cast. The same value goes to all four channels, so the letter turns
        // transparent and not black.
        const auto v = std::uint8_t(std::clamp<std::int64_t>(255 - ((255 * e - 2550) / 39), 0, 255));
        color = engine::Color{v, v, v, v};
      }
    }
    if (g.image.Valid()) {
      // The glyph keeps its bearing inside its cell.
      const double bx = g.x - penLine;
      // The layout's own line step of 16 face pixels is taken out here, because the line offset is
      // added back below in screen pixels as lineStep.
      const double by = g.y - 16.0 * double(L);
      engine::DrawImageOptions opts;
      // Scaling has to come before the move; the other way round the screen position would be
      // multiplied by f as well.
      opts.geom.Scale(f, f);
      opts.geom.Translate(left + x + bx * f, top + lineStep * double(L) + by * f + double(dy));
      opts.color.ScaleWithColor(color);
      screen.DrawImage(g.image, opts);
    }
    // Both pens move even when the glyph has no image, so a space still takes up its width.
    x += advance * f;
    penLine += advance;
    ++i;
  }
}

// ---------------------------------------------------------------- candidates

engine::Result<void> Night::updateCandidates() {
  // The change comes before the advance, so a newly hovered word reaches its first count, and its
  // sound, in this same update. The test for an empty ID keeps leaving a word silent.
  if (hovered != hoverTick.GetState()) hoverTick.Change(hovered);
  hoverTick.Advance(1);
  if (!hovered.empty()) hoverTick.Once(1, [] { fx::Hover.Play(); });

  // The answer follows the same pattern, and CandidateColor later reads this tick for both the
  // chosen ID and the timing of its blinking.
  const auto& answer = state.Answer.ID;
  if (answer != answerTick.GetState()) answerTick.Change(answer);
  answerTick.Advance(1);
  if (!answer.empty()) answerTick.Once(1, [] { fx::Submit.Play(); });

  // Effects are created on demand and kept: a shorter list leaves the extra ones unstepped, and a
  // longer one adds to the end. The random advance keeps the boxes from moving in step. After a
  // failure the effects already made remain.
  for (std::size_t i = 0; i < state.Scripter.Candidates.size(); ++i) {
    if (i < candidateEffects.size()) {
      candidateEffects[i].Update(1);
      continue;
    }
    auto a = util::NewAnimation("images/effects/candidate/black", 3, true);
    if (!a) return engine::Fail(a.error());
    a->RandomNext(5);
    candidateEffects.push_back(std::move(*a));
  }
  return {};
}

// How far the line is revealed (words brighten) or its answer time spent
// (words darken).
double Night::candidateRate() const {
  // The result is not limited to 0 to 1. With 5 ticks per letter and 20 letters, T = 50 gives 0.5
  // and T = 120 gives 1.2, and floating out can go below 0. An empty message counts as fully
  // revealed and a zero duration as fully spent.
  const std::int64_t T = state.Whisper.TotalTick.Elapsed();
  switch (state.Whisper.Status) {
    case FloatingIn: {
      const double whole = double(state.FloatInTicksPerLetter()) * double(state.Whisper.FullMsg.size());
      return whole > 0 ? double(T) / whole : 1;
    }
    case FloatingOut: {
      const double d = double(state.FloatOutDuration());
      return d > 0 ? 1 - double(T - whisperFloatedOutAt) / d : 0;
    }
    default:
      return 1;
  }
}

engine::Color Night::CandidateColor(const resource::CandidateID& id) const {
  // The chosen word comes before the other rules and blinks in a cycle of 15 ticks: transparent
  // for remainders 0 to 5, white for 6 to 14.
  if (!answerTick.GetState().empty() && id == answerTick.GetState()) {
    return answerTick.Elapsed() % 15 > 5 ? kWhite : engine::Color{0, 0, 0, 0};
  }
  const double p = candidateRate();
  // Hover turns a word white only at a rate of exactly 1, which the default case returns as a
  // literal, so words still brightening or darkening ignore the pointer.
  if (p == 1 && id == hovered) return kWhite;
  // A full rate gives grey 200 and a half rate 100. The clamp is needed because the rate can leave
  // 0 to 1, and casting an out-of-range double to 8 bits is undefined.
  const auto g = std::uint8_t(std::clamp(std::ceil(200 * p), 0.0, 255.0));
  return engine::Color{g, g, g, 255};
}

bool Night::CandidatePlace(std::size_t i, double* cx, double* cy) const {
  const auto& cands = state.Scripter.Candidates;
  // All three lists must reach i, since a state with more candidates can be here before
  // updateCandidates has made their effects. The outputs are left untouched whenever false is
  // returned.
  if (i >= cands.size() || i >= candidateEffects.size() || i >= state.CandidatePositions.size()) return false;
  if (cands[i].ID == "nop") return false;
  const auto& box = state.CandidatePositions[i].Box;
  const std::int64_t T = state.Whisper.TotalTick.Elapsed();
  double dy = 0;
  if (state.Whisper.Status == FloatingIn || state.Whisper.Status == FullyVisible) {
    // Words rise to their boxes from below: the offset is 20 day units at T = 20 and 5 at T = 95,
    // shrinking but never quite 0.
    dy = 500.0 / double(std::max<std::int64_t>(T, 1) + 5);
  } else {
    const std::int64_t d = T - whisperFloatedOutAt;
    // Words sink slowly and then faster: about 1.7 units at d = 0 and 74 at d = 53. From 54 on
    // they are put 500 units down, which also keeps the divisor from reaching 0. Any status other
    // than the two above takes this path.
    dy = d < 54 ? 150.0 / double(55 - d) - 1 : 500;
  }
  *cx = box.Cx();
  *cy = box.Cy() + DayPixelf(dy).ToFloat64();
  return true;
}

void Night::drawCandidates(engine::Image& screen) const {
  if (util::debugprint::ShouldHideSpoiler()) return;
  if (state.Whisper.TotalTick.Elapsed() < 20) return;
  const auto& cands = state.Scripter.Candidates;
  for (std::size_t i = 0; i < cands.size(); ++i) {
    double cx = 0, cy = 0;
    if (!CandidatePlace(i, &cx, &cy)) continue;
    const auto& id = cands[i].ID;
    const resource::Candidate word = resource::GetCandidate(id);
    // The hovered word trembles until an answer is given.
    if (state.Answer.ID.empty() && id == hovered) {
      const auto r = engine::random::Below(60);
      const auto a = engine::random::Below(200);
      const double jx = r <= 8 ? double(r / 6 - 4) : 0;
      const double jy = a <= 17 ? double(a / 6 - 4) : 0;
      // The jitter goes into the local copies only, so CandidatePlace keeps reporting the steady
      // position.
      cx += DayPixelf(jx).ToFloat64();
      cy += DayPixelf(jy).ToFloat64();
    }
    auto bo = constant::pixel::DayOption();
    // The effect is placed by its corner, so it is moved back 60 and 30 day units from the point
    // on which the word is centred. Indexing candidateEffects below relies on the check in
    // CandidatePlace.
    bo.geom.Translate(cx - DayPixelf(60).ToFloat64(), cy - DayPixelf(30).ToFloat64());
    candidateEffects[i].Draw(screen, bo);

    auto to = util::fontutil::Option(state.CandidateSize);
    to.primary = engine::Align::Center;
    to.secondary = engine::Align::Center;
    to.geom.Translate(cx, cy);
    to.color.ScaleWithColor(CandidateColor(id));
    engine::DrawText(screen, word.Name, font, to);
  }
}

}  // namespace game::drawer::night
