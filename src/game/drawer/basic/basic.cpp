/*
 * Builds the drawer of the story scene and runs it in two phases. Update takes a copy of the story
 * state, plays the sounds that are due, moves the animations and the slide offset on by one tick,
 * and loads pictures and script sounds the first time they are needed. Draw is const and works
 * only from that copy and the caches, so a picture has to pass through Update before it can
 * appear. A failed load goes back to the caller as an error with context added. Positions are
 * given in units of a 960 by 540 screen and scaled to the real width.
 */
#include "game/drawer/basic/basic.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

#include "game/fx/fx.hpp"
#include "game/layout/day/story.hpp"
#include "game/resource/resource.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::basic {

using engine::Take;

namespace {

using constant::pixel::DayPixel;
using constant::pixel::DayOption;
using constant::pixel::NightOption;

double screenW() { return double(constant::pixel::ScreenWidth()); }
// Derived from the width at a fixed 960:540 ratio, so a width of 1920 gives 1080.
double screenH() { return screenW() * 540.0 / 960.0; }
// Converts a length on the 960-wide layout to screen pixels: at a width of 1920, dp(160) is 320.
double dp(double d) { return d * screenW() / 960.0; }


}  // namespace

engine::Result<Basic> NewBasic() {
  Basic d;
  d.font = util::fontutil::Font();
  engine::Error err;
  util::Animation intro;
  // The && chain stops at the first load that fails, so err holds that failure and the later loads
  // are not tried.
  const bool ok = Take(util::LoadFXFromOGG("fx/survivor_voice.ogg"), d.survivorVoice, err) &&
                  Take(util::LoadFXFromOGG("fx/oriha_voice.ogg"), d.orihaVoice, err) &&
                  Take(util::NewAnimation("images/ui/indicator", 3, true), d.indicator, err) &&
                  // The footer shows only a band; the intro card's run is
                  // seen once: neither needs all its frames whole.
                  Take(util::NewTrimmedAnimation("images/room/footer/opened", 3, true), d.openedFooter, err) &&
                  Take(util::NewStreamedAnimation("images/effects/preface", 2, true), intro, err) &&
                  Take(util::NewIcon("backlog"), d.backlogIcon, err) && Take(util::NewIcon("skip"), d.skipIcon, err) &&
                  Take(util::NewIcon("x"), d.xIcon, err) &&
                  Take(util::LoadImage("images/ui/backlog_bg.png"), d.backlogBG, err);
  if (!ok) return engine::Fail(err);
  // introBG is optional so that Update can drop it once the intro is over; the loader fills a
  // plain animation first.
  d.introBG = std::move(intro);
  // These two names are the only keys in the icon maps. drawIcons looks a type up with find and
  // leaves the glyphs out when it is not there.
  for (const util::input::GamepadType type : {"x", "ps"}) {
    auto gx = util::input::NewGamepadIcon(type, "x");
    if (!gx) return engine::Fail(engine::Wrapf(gx.error(), "failed to load gamepad x icon for {}", type));
    d.gamepadXIcon[type] = std::move(*gx);
    auto gy = util::input::NewGamepadIcon(type, "y");
    if (!gy) return engine::Fail(engine::Wrapf(gy.error(), "failed to load gamepad y icon for {}", type));
    d.gamepadYIcon[type] = std::move(*gy);
  }
  return d;
}

// ---------------------------------------------------------------- update

engine::Result<void> Basic::Update(const state::basic::Basic& s) {
  // Has to run before lastHoveredFooterIcon is replaced below, because it compares the new state
  // with the icon hovered on the previous tick.
  playUIFX(s);
  state = s;
  lastHoveredFooterIcon = state.GetHoveredFooterIcon();
  // Runs ahead of the backlog check, so a script sound that falls due still plays while the
  // backlog is open.
  if (auto r = playScriptFX(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to play fx"));
  // An open backlog freezes the rest: voices, slide offset, intro and endings all keep their place
  // until it closes.
  if (state.IsBacklogVisible) return {};

  if (state.IsIntro) {
    if (introBG) introBG->Update(1);
  } else {
    // Frees the card's frames once the intro is over; drawIntro checks for the empty optional.
    introBG.reset();
  }
  updateDialogue();
  updateIcons();
  if (auto r = updateBox(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update box"));
  if (auto r = updateFinger(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update finger"));
  if (auto r = updateSqueeze(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update squeeze"));
  if (auto r = updatePostendBG(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update postend bg"));
  return {};
}

void Basic::playUIFX(const state::basic::Basic& s) const {
  const std::string hovered = s.GetHoveredFooterIcon();
  // Sounds only when the pointer arrives on an icon. Going from "skip" to "backlog" plays it;
  // staying on "skip" or moving off to nothing does not.
  if (hovered != lastHoveredFooterIcon && !hovered.empty()) fx::Hover.Play();
}

engine::Result<void> Basic::playScriptFX() {
  bool due = false;
  // The callback only raises a flag, because the load below can fail and its error has to be
  // returned from this method, not from inside the callback.
  state.FXTick.Once(1, [&] { due = true; });
  const std::string& name = state.FXTick.GetState();
  if (!due || name.empty()) return {};
  // Sounds are loaded on first use and kept by name, so a repeated effect does not read its file
  // again. A failed load leaves no entry behind.
  auto it = fxMap.find(name);
  if (it == fxMap.end()) {
    auto sound = util::LoadFXFromOGG(fmt::format("fx/{}.ogg", name));
    if (!sound) return engine::Fail(engine::Wrapf(sound.error(), "failed to load fx"));
    it = fxMap.emplace(name, std::move(*sound)).first;
  }
  it->second.Play();
  return {};
}

void Basic::updateDialogue() {
  voiceTick.Advance(1);
  indicator.Update(1);
  if (state.IsOpen) openedFooter.Update(1);
  if (const auto* say = std::get_if<script::Say>(&state.Scripter.Current())) playVoice(*say);
}

void Basic::playVoice(const script::Say& line) {
  // The voice goes with text that is still being typed out and stops once the whole message is
  // shown.
  if (state.ShouldMessageFullyShown || state.IsBacklogVisible) return;
  // Two sounds cover all speakers: "oriha" has her own, and any other ID takes the survivor sound.
  // Each repeats at its own interval on the shared voiceTick.
  if (line.SpeakerID == "oriha") {
    voiceTick.Every(1, layout::day::ORIHA_VOICE_DURATION, [&](std::int64_t) { orihaVoice.Play(); });
  } else {
    voiceTick.Every(1, layout::day::SURVIVOR_VOICE_DURATION, [&](std::int64_t) { survivorVoice.Play(); });
  }
}

bool Basic::isSkipHighlighted() const {
  // lastHoveredFooterIcon is the icon hovered in the state of the latest Update, so Draw and
  // Update agree on it.
  return lastHoveredFooterIcon == "skip" || state.IsSkipping || util::input::IsSkipButtonPressed();
}

void Basic::updateIcons() {
  // Narrower than isSkipHighlighted: hovering alone lights the icon but does not run its
  // animation, which goes back to its start as soon as skipping ends.
  if (state.IsSkipping || util::input::IsSkipButtonPressed()) {
    skipIcon.Highlighted.Update(1);
  } else {
    skipIcon.Highlighted.Init();
  }
}

// Loads the current cake if it is new, moves the slide offset by one step and passes the actions
// on to the cake. With no cake named, the offset stays as it was.
engine::Result<void> Basic::updateBox() {
  if (state.Cake.empty()) return {};
  auto it = cakeMap.find(state.Cake);
  if (it == cakeMap.end()) {
    auto c = cake::NewCake(state.Cake);
    if (!c) return engine::Fail(engine::Wrapf(c.error(), "failed to load cake {}", state.Cake));
    it = cakeMap.emplace(state.Cake, std::move(*c)).first;
  }
  const auto dir = state.SlideDirection;
  const bool forward = dir == script::BasicSlideDirectionLeft || dir == script::BasicSlideDirectionTop;
  // A left or top slide starts displaced by its whole length and moves towards 0. With length 100
  // and speed 4, the first tick sets -100 and the step below makes it -96. An offset of exactly 0
  // is what marks a start, so landing on 0 while SlideLength is still positive begins again from
  // -100.
  if (boxOffset.v == 0 && state.SlideLength.v > 0 && forward) boxOffset = -state.SlideLength;
  if (forward) {
    boxOffset += state.SlideSpeed;
  } else {
    // The other directions start from where the offset is and count down: from 0 at speed 4 it
    // goes to -4, then -8.
    boxOffset -= state.SlideSpeed;
  }
  // Comes after the step, so a tick with a reset ends at exactly 0 whatever the speed.
  if (state.IsSlideReset) boxOffset = 0.0;

  // A copy, so that the extra vocal action reaches the cake without being added to the list in the
  // stored state.
  std::vector<std::string> actions = state.Actions;
  if (state.IsOrihaTalking()) actions.push_back("oriha-vocal");
  return it->second.Update(actions, 1);
}

// ---------------------------------------------------------------- draw

void Basic::Draw(engine::Image& screen) const {
  // The intro card stands in for the whole scene, fade and backlog included.
  if (state.IsIntro) {
    drawIntro(screen);
    return;
  }
  // Painted back to front. The fade comes last so that it covers the backlog and the text as well.
  drawPostendBG(screen);
  drawPic(screen);
  drawDialogueBackground(screen);
  drawDialogue(screen);
  drawIcons(screen);
  drawFinger(screen);
  drawSqueeze(screen);
  if (state.IsBacklogVisible) drawBacklog(screen);
  drawFade(screen);
}

void Basic::drawPic(engine::Image& screen) const {
  // Draw cannot load anything, so a cake that updateBox has not reached yet is left out. That
  // happens, for example, when the cake changes while the backlog is open.
  auto it = cakeMap.find(state.Cake);
  if (state.Cake.empty() || it == cakeMap.end()) return;
  const bool horizontal =
      state.SlideDirection == script::BasicSlideDirectionLeft || state.SlideDirection == script::BasicSlideDirectionRight;
  engine::DrawImageOptions opts;
  // Stays 0 for the "box" layout, which keeps its place and ignores the slide.
  double offset = 0;
  if (state.Layout == "box") {
    opts = DayOption();
    opts.geom.Scale(2, 2);
    opts.geom.Translate(dp(160), 0);
  } else if (state.Layout == "full") {
    opts = NightOption();
    // The slide is in 960-wide units: an offset of -100 on a 1920-wide screen is -200 pixels.
    offset = dp(boxOffset.v);
  } else if (state.Layout == "ribbon") {
    opts = DayOption();
    opts.geom.Scale(2, 2);
    // The slide is doubled along with the picture's scale: -100 becomes dp(-200), which is -400
    // pixels at a width of 1920. drawPostendBG builds on the same doubled distance.
    offset = dp(2 * boxOffset.v);
  } else {
    return;
  }
  // Any direction other than left or right, an unset one included, moves the picture vertically.
  if (horizontal) {
    opts.geom.Translate(offset, 0);
  } else {
    opts.geom.Translate(0, offset);
  }
  it->second.Draw(screen, opts);
}

void Basic::drawDialogueBackground(engine::Image& screen) const {
  // The closed layout paints an opaque black band from its top edge to the bottom of the screen.
  // The open layout has the footer animation instead, and only while a line is being spoken.
  if (!state.IsOpen) {
    const double top = dp(layout::day::DIALOGUE_BAND_TOP_Y);
    screen.FillRect(0, float(top), float(screenW()), float(screenH() - top), engine::Color{0, 0, 0, 255});
    return;
  }
  if (std::holds_alternative<script::Say>(state.Scripter.Current())) openedFooter.Draw(screen, DayOption());
}

// The result selects font scale, line height and text options together, so one value has to be
// used for a whole drawing pass.
int Basic::textLayout() const { return state.IsOpen && !state.IsBacklogVisible ? 2 : 1; }

int Basic::dialogueMainWidth(int layout) const {
  // The product is cut to whole pixels and halved before it is multiplied, so each half letter is
  // a whole number of pixels. At a scale of 2.1, 25.2 becomes 25, then 12, and 40 letters make
  // 480.
  const int n = state.IsOpen ? state::basic::LETTERS_PER_ROW_OPEN : state::basic::LETTERS_PER_ROW_NORMAL;
  return int(12.0 * util::fontutil::Scale(layout)) / 2 * n;
}

// The colour is written first, even when the returned name is empty, so color must not be null. A
// speaker missing from KnownCharacters gets the localized unknown-name text.
std::string Basic::speakerName(const std::string& speakerID, engine::Color* color) const {
  const resource::Speaker sp = resource::GetSpeaker(speakerID);
  *color = sp.Color;
  if (sp.Name.empty()) return "";
  const auto& known = state.KnownCharacters;
  if (std::find(known.begin(), known.end(), sp.ID) != known.end()) return sp.Name;
  return util::GetLocalizedText("day", "unknown_name");
}

void Basic::drawDialogue(engine::Image& screen) const {
  const int L = textLayout();
  const int mw = dialogueMainWidth(L);
  const double W = screenW();
  const double y0 = dp(state.IsOpen ? layout::day::OPENED_DIALOGUE_TOP_Y : layout::day::NORMAL_DIALOGUE_TOP_Y);
  // Centres the text column: with W = 1920 and mw = 960 it starts at 480.
  const double x0 = double((int(W) - mw) / 2);
  const auto& cur = state.Scripter.Current();

  if (const auto* say = std::get_if<script::Say>(&cur)) {
    engine::Color color;
    const std::string name = speakerName(say->SpeakerID, &color);
    if (!name.empty()) {
      auto o = util::fontutil::Option(L);
      o.geom.Translate(x0 - dp(layout::day::DIALOGUE_NAME_WIDTH), y0);
      o.color.ScaleWithColor(color);
      engine::DrawText(screen, name, font, o);
    }
    // Centred lines use the full Statement and not ShownMsg, so they appear at once instead of
    // being typed out. Splitting at newlines lets each line be centred on its own.
    if (say->SpeakerID == "center") {
      std::istringstream lines(say->Statement);
      std::string line;
      for (int i = 0; std::getline(lines, line); ++i) {
        auto o = util::fontutil::Option(L);
        o.primary = engine::Align::Center;
        o.geom.Translate(W / 2, dp(layout::day::DIALOGUE_TOP_Y) + i * util::fontutil::LineHeight(L));
        engine::DrawText(screen, line, font, o);
      }
    } else {
      auto o = util::fontutil::Option(L);
      o.geom.Translate(x0, y0);
      engine::DrawText(screen, state.ShownMsg, font, o);
    }
  }
  // A wait draws no indicator, even if the message flag is set.
  if (std::holds_alternative<script::BasicWait>(cur)) return;
  if (state.ShouldMessageFullyShown) {
    auto o = DayOption();
    // (mw + W) / 2 is the right edge of the text column. With W = 1920 and mw = 960 that is 1440,
    // and dp(65) puts the indicator at x = 1570, y = 1000.
    o.geom.Translate((mw + W) / 2 + dp(80 - 5 - 10), screenH() - dp(30 + 10));
    indicator.Draw(screen, o);
  }
}

void Basic::drawIcons(engine::Image& screen) const {
  if (state.IsAllCursorHidden() || state.IsFooterIconsDisabled) return;
  const auto boxes = layout::day::FooterIcons();
  const bool skipOn = isSkipHighlighted();
  const bool backlogOn = lastHoveredFooterIcon == "backlog";
  // Same order as the boxes: index 0 is skip and index 1 is backlog. The label and gamepad code
  // below rely on it too.
  const std::pair<const util::Icon*, bool> icons[2] = {{&skipIcon, skipOn}, {&backlogIcon, backlogOn}};
  for (int i = 0; i < 2; ++i) {
    auto o = DayOption();
    o.geom.Translate(double(boxes[i].Left.ToInt()), double(boxes[i].Top.ToInt()));
    screen.DrawImage(icons[i].first->Current(icons[i].second), o);
  }

  if (!lastHoveredFooterIcon.empty()) {
    const std::string label = util::GetLocalizedText("day", lastHoveredFooterIcon);
    const auto& box = lastHoveredFooterIcon == "backlog" ? boxes[1] : boxes[0];
    auto o = util::fontutil::Option(0);
    o.primary = engine::Align::End;
    o.secondary = engine::Align::Center;
    o.color.ScaleWithColor(engine::Color{130, 130, 130, 255});
    // The text is end-aligned, so it finishes 8 day pixels left of the icon, centred on the icon's
    // height.
    o.geom.Translate(double(box.Left.ToInt() - DayPixel(8).ToInt()), double(DayPixel((box.Top.v + box.Bottom.v) / 2).ToInt()));
    engine::DrawText(screen, label, font, o);
  }

  const auto& type = util::input::CurrentGamepadType();
  if (util::input::UsingGamepad() && !type.empty()) {
    auto gx = gamepadXIcon.find(type);
    auto gy = gamepadYIcon.find(type);
    if (gx == gamepadXIcon.end() || gy == gamepadYIcon.end()) return;
    // Both glyphs share the x derived from the skip box, which keeps them in one column.
    const double x = dp(boxes[0].Left.v - 8 - 20);
    auto ox = DayOption();
    ox.geom.Translate(x, dp(boxes[0].Cy().v - 10));
    screen.DrawImage(skipOn ? gx->second.Hovered : gx->second.Normal, ox);
    auto oy = DayOption();
    oy.geom.Translate(x, dp(boxes[1].Cy().v - 10));
    screen.DrawImage(backlogOn ? gy->second.Hovered : gy->second.Normal, oy);
  }
}

void Basic::drawFade(engine::Image& screen) const {
  // Any other state name draws no fade.
  if (state.FadeTick.GetState() == "in") {
    util::DrawFadeIn(screen, state.FadeTick, util::UI_FADE_DURATION, util::UI_FADE_GRAIN);
  } else if (state.FadeTick.GetState() == "out") {
    util::DrawFadeOut(screen, state.FadeTick, util::UI_FADE_DURATION, util::UI_FADE_GRAIN);
  }
}

}  // namespace game::drawer::basic
