/*
 * Loads the night screen's pictures, buttons and sounds, then updates and draws them from a copy
 * of the night state. Update compares the new state with the hovers remembered from the last one,
 * keeps the copy, and moves on the background, whisper, candidates and windows; the first failure
 * ends it. Draw works from that copy and from what Update prepared, so Update has to run first.
 * The death status decides how many of the layers are drawn.
 */
#include "game/drawer/night/night.hpp"

#include <fmt/format.h>

#include "game/fx/fx.hpp"
#include "game/resource/music.hpp"
#include "game/util/fontutil/fontutil.hpp"

namespace game::drawer::night {

using engine::Take;

namespace {

// For "skip" the still picture is images/ui/night/skip_icon_normal.png, and the animation comes
// from images/ui/night/skip_active.
engine::Result<uiButton> newButton(const std::string& name) {
  uiButton b;
  auto normal = util::LoadImage(fmt::format("images/ui/night/{}_icon_normal.png", name));
  if (!normal) return engine::Fail(engine::Wrapf(normal.error(), "failed to load {} icon (normal)", name));
  b.normal = std::move(*normal);
  auto active = util::NewAnimation(fmt::format("images/ui/night/{}_active", name), 3, true);
  if (!active) return engine::Fail(engine::Wrapf(active.error(), "failed to load {} icon (hover)", name));
  b.active = std::move(*active);
  return b;
}

// Fills just the normal picture; active stays empty, so a glyph has no animation to draw. Type
// "ps" with name "start" reads images/ui/gamepad/ps/night_start.png.
engine::Result<uiButton> newGlyph(const std::string& type, const std::string& name) {
  auto img = util::LoadImage(fmt::format("images/ui/gamepad/{}/night_{}.png", type, name));
  if (!img) return engine::Fail(img.error());
  uiButton b;
  b.normal = std::move(*img);
  return b;
}


}  // namespace

engine::Result<Night> NewNight() {
  Night d;
  d.font = util::fontutil::Font();
  engine::Error err;
  // Each Take fills its target or sets err and returns false. The chain stops at the first false,
  // so err belongs to the load that failed and nothing after it is tried.
  if (!Take(windowdrawer::menudrawer::NewMenu(), d.menu, err) || !Take(newButton("skip"), d.skipButton, err) ||
      !Take(newButton("pause"), d.pauseButton, err)) {
    return engine::Fail(err);
  }
  for (const util::input::GamepadType type : {"x", "ps"}) {
    // The type "x" names a kind of pad, while the "x" passed as a name is a button; both kinds of
    // pad get both glyphs.
    if (!Take(newGlyph(type, "x"), d.gamepadXIcon[type], err) ||
        !Take(newGlyph(type, "start"), d.gamepadStartIcon[type], err)) {
      return engine::Fail(err);
    }
  }
  if (!Take(util::NewAnimation("images/night/death/bg", 4, true), d.deathBG, err) ||
      !Take(util::NewAnimation("images/night/death/mask", 4, false), d.deathMask, err) ||
      !Take(util::LoadImage("images/ui/discarded.png"), d.discarded, err) ||
      !Take(util::NewAnimation("images/effects/candidate/gray", 3, true), d.resetButtonEffect, err) ||
      !Take(util::LoadImage("images/night/death/quote.png"), d.deathQuote, err) ||
      !Take(util::LoadFXFromOGG("fx/oriha_voice.ogg"), d.orihaVoice, err)) {
    return engine::Fail(err);
  }
  return d;
}

// ---------------------------------------------------------------- update

engine::Result<void> Night::Update(const state::night::Night& s) {
  // Must come before the remembered hovers are replaced below. Afterwards old and new would be
  // equal and no hover would sound.
  playUIFX(s);
  state = s;
  lastHoveredIntroNav = state.HoveredIntroNav;
  lastHoveredPauseNav = state.HoveredPauseNav;
  if (state.IsPauseButtonHovered()) {
    lastHoveredHeaderIcon = "pause";
  } else if (state.IsSkipButtonHovered()) {
    lastHoveredHeaderIcon = "skip";
  } else {
    lastHoveredHeaderIcon = "";
  }
  // The interpreter rests at a line once loaded; a zero state has none.
  messageEmpty = true;
  std::string expression;
  if (state.IsLoaded) {
    const auto cur = state.Scripter.Current();
    messageEmpty = cur.Message.empty();
    expression = cur.Expression;
  }
  hovered = state.GetHoveredCandidate();

  if (auto r = updateBackground(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update background"));
  updateWhisper();
  if (auto r = updateCandidates(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update candidates"));
  if (state.Death.Status == state::night::DeathStatusGameover) {
    if (auto r = updateGameover(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update gameover"));
  }
  if (auto r = playScriptFX(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update fx"));
  if (!state.Menu.Mode.empty()) {
    if (auto r = menu.Update(state.Menu); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update menu"));
  }
  // The window is made when the question first appears, with the ID it has then, and is updated
  // from that same tick on. Dropping it when the question goes away gives the next question a new
  // window with its own ID.
  if (state.ExitConfirm) {
    if (!exitConfirm) {
      auto c = windowdrawer::confirmdrawer::NewConfirm(state.ExitConfirm->ID);
      if (!c) return engine::Fail(engine::Wrapf(c.error(), "failed to create exitconfirm"));
      exitConfirm = std::move(*c);
    }
    exitConfirm->Update(*state.ExitConfirm);
  } else {
    exitConfirm.reset();
  }
  // The animation moves just while skipping and otherwise rests at the frame it reached.
  if (state.IsSkipping) skipButton.active.Update(1);
  return {};
}

// Each button sounds once when the pointer or the pad selection arrives on it.
void Night::playUIFX(const state::night::Night& s) const {
  // Moving straight from one entry to another sounds again, while leaving for none is silent.
  if (s.HoveredIntroNav != lastHoveredIntroNav && !s.HoveredIntroNav.empty()) fx::Hover.Play();
  if (s.HoveredPauseNav != lastHoveredPauseNav && !s.HoveredPauseNav.empty()) fx::Hover.Play();
  if (s.IsPauseButtonHovered() && lastHoveredHeaderIcon != "pause") fx::Hover.Play();
  if (s.IsSkipButtonHovered() && lastHoveredHeaderIcon != "skip") fx::Hover.Play();
}

engine::Result<void> Night::playScriptFX() {
  bool due = false;
  // The name can stay in the tick's state for longer, but it is due at count 1 alone, so each
  // request sounds once.
  state.FXTick.Once(1, [&] { due = true; });
  const std::string& name = state.FXTick.GetState();
  if (!due || name.empty()) return {};
  auto it = fxMap.find(name);
  if (it == fxMap.end()) {
    auto sound = util::LoadFXFromOGG(fmt::format("fx/{}.ogg", name));
    if (!sound) return engine::Fail(engine::Wrapf(sound.error(), "failed to load fx"));
    it = fxMap.emplace(name, std::move(*sound)).first;
  }
  // Comes after the load, so a sound that cannot be loaded returns its error without touching the
  // music.
  resource::CurrentMusicPlayer.Mute(120);
  it->second.Play();
  return {};
}

// ---------------------------------------------------------------- draw

void Night::Draw(engine::Image& screen) const {
  drawBackground(screen);
  if (state.IsIntro) drawIntro(screen);
  // While dying, just the background with its flash and a running intro are drawn. Gameover adds
  // its own picture and also ends here, so neither shows the menu, the header or the quit
  // question.
  if (state.Death.Status == state::night::DeathStatusDying) return;
  if (state.Death.Status == state::night::DeathStatusGameover) {
    drawGameover(screen);
    return;
  }
  // The pause screen takes the place of the whisper and the candidates. The rest goes on top in
  // order: the menu, the header over it, and the quit question over everything.
  if (state.IsPaused) {
    drawPause(screen);
  } else {
    drawWhisper(screen);
    drawCandidates(screen);
  }
  if (!state.Menu.Mode.empty()) menu.Draw(screen);
  drawHeader(screen);
  if (exitConfirm) exitConfirm->Draw(screen);
}

}  // namespace game::drawer::night
