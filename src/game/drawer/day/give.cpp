// The windows of giving an item: the yes/no confirmation with the Appeal
// change, the result line, and the pop-up of the hovered item with its quote.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/drawer/day/day.hpp"
#include "game/drawer/day/shared.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"
#include "game/util/wrap.hpp"

namespace game::drawer::day {

namespace {

using shared::kGrey;
using shared::kWhite;
using shared::px;
using constant::pixel::DayOption;
using constant::pixel::DayPixel;

// The step of the pick in PickStatus decides which window lives: at 3 the confirmation, at 4 the
// result line. Their update methods build the coloured text on the first tick of the step and drop
// it once the step is left, with empty Colortexts standing for not built; the draw methods then
// show it. The item pop-up keeps nothing between frames: it follows the hovered item in the input
// and wraps and places its text anew at each draw.
constexpr int kPopupColumns = 44;

// Three runs: up to the first occurrence of part, part in its colour, the
// rest; a text without the part stays one white run.
std::vector<util::Colortext> splitRuns(const std::string& text, const std::string& part, engine::Color color) {
  // An empty part would be found at position 0 and give an empty coloured run, so it counts as
  // absent.
  const auto pos = part.empty() ? std::string::npos : text.find(part);
  if (pos == std::string::npos) return {{text, kWhite}};
  // "For Ann!" with the part "Ann" becomes "For ", "Ann" and "!". A part at the start leaves an
  // empty first run; a part at the end adds no third one.
  std::vector<util::Colortext> runs = {{text.substr(0, pos), kWhite}, {part, color}};
  if (pos + part.size() < text.size()) runs.push_back({text.substr(pos + part.size()), kWhite});
  return runs;
}

}  // namespace

util::MulticolorText Day::newMct() const {
  util::MulticolorText m;
  m.Font = font;
  m.Scales = util::fontutil::LAYOUT_NORMAL;
  return m;
}

engine::Result<std::pair<util::MulticolorText, util::MulticolorText>> Day::getConfirmMct() const {
  const auto item = resource::GetItem(state.Pick.SelectedItem);
  const auto face = resource::GetFace(state.Pick.SelectedFace);
  const std::string name = shownName(face.ID, face.Name);
  auto head = util::GetLocalizedTextWithInterpolation("confirm", "head", {{"item", item.Name}, {"face", name}});
  if (!head) return engine::Fail(head.error());
  util::MulticolorText headMct = newMct();
  // The search uses the same shown name that went into the sentence, so an unknown survivor's
  // placeholder is coloured too.
  headMct.Colortexts = splitRuns(*head, name, face.Color);
  headMct.CreateGlyphs();

  const auto [survivor, found] = state.GetSurvivor(state.Pick.SelectedFace);
  // A face without a survivor entry starts from 0. The sum is not clamped: 45 with an effect of 5
  // gives 50 and a difference of +5.
  const int before = found ? survivor.Appeal : 0;
  const int after = before + item.Effect.Appeal;
  auto sub = util::GetLocalizedTextWithInterpolation("confirm", "sub",
                                                     {{"attribute", util::GetLocalizedText("day", "appeal")},
                                                      {"original", fmt::format("{}", before)},
                                                      {"new", fmt::format("{}", after)},
                                                      {"diff", fmt::format("{:+d}", item.Effect.Appeal)}});
  if (!sub) return engine::Fail(sub.error());
  util::MulticolorText subMct = newMct();
  subMct.Colortexts = splitRuns(*sub, fmt::format("{}", after), getAppealColor(after));
  subMct.CreateGlyphs();
  return std::pair{std::move(headMct), std::move(subMct)};
}

engine::Result<void> Day::updateConfirm() {
  if (state.PickStatus() == 3) {
    // Head and sub are stored together, so testing the head covers both. On an error neither is
    // set, and a further tick would build again.
    if (confirmHeadMct.Colortexts.empty()) {
      auto m = getConfirmMct();
      if (!m) return engine::Fail(m.error());
      confirmHeadMct = std::move(m->first);
      confirmSubMct = std::move(m->second);
    }
    for (auto& [option, anim] : confirmOptionBG) anim.Update(1);
  } else {
    // Without this the next confirmation would still show the previous item and face.
    confirmHeadMct.Colortexts.clear();
    confirmSubMct.Colortexts.clear();
  }
  return {};
}

engine::Color Day::getConfirmOptionColor(const layout::day::ConfirmOption& option) const {
  return state.GetHoveredConfirmOption() == option ? kWhite : kGrey;
}

void Day::drawConfirm(engine::Image& screen) const {
  if (state.PickStatus() != 3) return;
  const double s = constant::pixel::DayScale();
  const double W = constant::pixel::ScreenWidth();
  auto o = DayOption();
  o.geom.Translate((960 - 560) / 2 * s, 130 * s);
  screen.DrawImage(confirmWindow, o);
  confirmHeadMct.Draw(screen, double(std::int64_t(W) / 2), px(170), true, false);
  confirmSubMct.Draw(screen, double(std::int64_t(W) / 2), px(200), true, false);
  for (const auto& [option, box] : layout::day::ConfirmOptions()) {
    auto bg = confirmOptionBG.find(option);
    if (bg != confirmOptionBG.end()) {
      auto bo = DayOption();
      bo.geom.Translate(double(box.Left.v) * s, double(box.Top.v) * s);
      bg->second.Draw(screen, bo);
    }
    auto t = util::fontutil::Option(1);
    t.primary = engine::Align::Center;
    t.secondary = engine::Align::Center;
    t.color.ScaleWithColor(getConfirmOptionColor(option));
    // The alignment is centred, so the anchor is the middle of the box: edges 400 and 480 give
    // 440.
    t.geom.Translate(px((box.Left.v + box.Right.v) / 2), px((box.Top.v + box.Bottom.v) / 2));
    engine::DrawText(screen, util::GetLocalizedText("confirm", option), font, t);
  }
}

engine::Result<util::MulticolorText> Day::getResultMct(const script::PickOption& option) const {
  const auto item = resource::GetItem(state.Pick.SelectedItem);
  const auto face = resource::GetFace(state.Pick.SelectedFace);
  const std::string name = shownName(face.ID, face.Name);
  // The picked option chooses the sentence; a value other than face-first takes the plain one.
  auto text = util::GetLocalizedTextWithInterpolation("result", option == "face-first" ? "msg_facefirst" : "msg",
                                                      {{"item", item.Name}, {"face", name}});
  if (!text) return engine::Fail(text.error());
  util::MulticolorText m = newMct();
  m.Colortexts = splitRuns(*text, name, face.Color);
  m.CreateGlyphs();
  return m;
}

engine::Result<void> Day::updateResult() {
  if (state.PickStatus() == 4) {
    if (resultMct.Colortexts.empty()) {
      auto m = getResultMct(state.Scripter.PickOption);
      if (!m) return engine::Fail(m.error());
      resultMct = std::move(*m);
    }
  } else {
    resultMct.Colortexts.clear();
  }
  return {};
}

void Day::drawResult(engine::Image& screen) const {
  if (state.PickStatus() != 4) return;
  const double s = constant::pixel::DayScale();
  auto o = DayOption();
  o.geom.Translate(200 * s, 178 * s);
  screen.DrawImage(resultWindow, o);
  resultMct.Draw(screen, double(constant::pixel::ScreenWidth() / 2), px(178 + 100 / 2), true, true);
}

std::int64_t Day::getPopupLeftX(const resource::Item& item) {
  const double s = constant::pixel::DayScale();
  const double W = constant::pixel::ScreenWidth();
  const auto& b = item.Position;
  // An item centred in the left half gets the pop-up on its right. At width 960 and scale 1 a
  // right edge of 300 gives 320; one of 600 is capped at 460 and gives 480, so the 440 wide pop-up
  // ends at 920.
  if ((b.Left.v + b.Right.v) / 2 <= 480) {
    return DayPixel(20).ToInt() + std::int64_t(std::min(double(b.Right.v) * s, W / 2 - 20 * s));
  }
  // The mirrored case: a left edge of 700 gives 700 - 20 - 440 = 240, and one of 300 is raised to
  // 500 and gives 40.
  return std::int64_t(std::max(double(b.Left.v) * s, W / 2 + 20 * s)) - DayPixel(20).ToInt() - DayPixel(440).ToInt();
}

void Day::drawPopup(engine::Image& screen, const engine::DrawImageOptions& room) const {
  if (input.HoveredItem.empty()) return;
  const auto item = resource::GetItem(input.HoveredItem);
  auto o = room;
  o.geom.Translate(double(getPopupLeftX(item)), 68 * constant::pixel::DayScale());
  screen.DrawImage(popup, o);
  drawPopupText(screen, item);
}

void Day::drawPopupText(engine::Image& screen, const resource::Item& item) const {
  const double s = constant::pixel::DayScale();
  // Text starts 20 units inside the pop-up on both axes; the pop-up's own top is 68, hence the 88
  // below.
  const double x0 = double(getPopupLeftX(item) + DayPixel(20).ToInt());
  const double y0 = 88 * s;
  const std::string& lang = state.Scripter.Lang;
  auto text = [&](const std::string& t, double x, double y, engine::Color c) {
    auto o = util::fontutil::Option(1);
    o.color.ScaleWithColor(c);
    o.geom.Translate(x, y);
    engine::DrawText(screen, t, font, o);
  };
  text(item.Name, x0, y0, kWhite);
  if (item.Effect.Appeal > 0) {
    double w = 0, h = 0;
    engine::Measure(item.Name, font, util::fontutil::LineHeight(1), &w, &h);
    // The measured width is unscaled, so it is scaled here: 60 at scale 2 gives 120, plus a gap of
    // 24.
    const double x = x0 + std::floor(w * util::fontutil::Scale(1)) + std::floor(12.0 * util::fontutil::Scale(1));
    auto o = util::fontutil::Option(1);
    // Red light added onto the pop-up (premultiplied, alpha 0).
    o.color.Scale(1.0f, 20.0f / 255.0f, 30.0f / 255.0f, 0.0f);
    o.geom.Translate(x, y0);
    engine::DrawText(screen, fmt::format("({} {:+d})", util::GetLocalizedText("day", "appeal"), item.Effect.Appeal), font, o);
  }
  const std::string desc = util::WrapText(item.Description, kPopupColumns, lang);
  // The added newline is measured as well, which leaves extra room below the name; the quote is
  // set off from the description in the same way.
  const double y1 = y0 + util::fontutil::MultilineHeight(1, item.Name + "\n");
  text(desc, x0, y1, kWhite);
  const auto quote = item.GetQuote(state.SurvivorIDs());
  if (quote.empty()) return;
  double y = y1 + util::fontutil::MultilineHeight(1, desc + "\n");
  for (const auto& st : quote) {
    const auto speaker = resource::GetSpeaker(st.Speaker);
    const std::string name = shownName(speaker.ID, speaker.Name);
    const std::string line = util::WrapText(fmt::format("{}: {}", name, st.Statement), kPopupColumns, lang);
    text(line, x0, y, kWhite);
    // The name is painted again over the white line, at the same spot and in the speaker's colour,
    // so this must come second.
    text(name + ":", x0, y, speaker.Color);
    y += util::fontutil::MultilineHeight(1, line);
  }
}

}  // namespace game::drawer::day
