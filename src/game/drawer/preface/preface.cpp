/*
 * Loads and runs the opening sequence: a question about the autosave, a notice text, then the
 * logos over a moving background, each with its sound. NewPreface fills the logo and sound lists
 * in the same order, so the state's one logo index picks from both. Each Update copies the state,
 * creates or drops the question's drawer, steps the animations and starts the sound; Draw then
 * only reads what Update left. Both compare the step's tick with LOGO_APPEARS_AT, which makes
 * picture and sound begin together.
 */
#include "game/drawer/preface/preface.hpp"

#include <fmt/format.h>

#include "engine/log.hpp"

#include "game/constant/pixel/pixel.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::preface {

namespace fontutil = util::fontutil;

namespace {
// The position here is the logo index used by the state, and the name is part of both the image
// folder and the sound file. A new entry therefore needs an intro, a loop and an ogg file.
constexpr const char* LOGO_NAMES[] = {"duskwillow", "farlantern"};

engine::Result<logo> newLogo(const std::string& name) {
  // The logos and the background are seen once, for a few seconds: only
  // the frame on show is kept.
  auto intro = util::NewStreamedAnimation(fmt::format("images/title/{}/intro", name), 3, false);
  if (!intro) return engine::Fail(engine::Wrapf(intro.error(), "failed to load logo"));
  auto loop = util::NewStreamedAnimation(fmt::format("images/title/{}/loop", name), 3, true);
  if (!loop) return engine::Fail(engine::Wrapf(loop.error(), "failed to load logo"));
  return logo{std::move(*intro), std::move(*loop)};
}
}  // namespace

void logo::update() {
  // The loop first moves on the update after the intro has ended. current() makes the same test,
  // so the animation being stepped is the one that is drawn.
  if (!intro.Over()) {
    intro.Update(1);
  } else {
    loop.Update(1);
  }
}

engine::Result<Preface> NewPreface() {
  Preface d;
  d.font = fontutil::Font();
  auto bg = util::NewStreamedAnimation("images/effects/preface", 2, true);
  if (!bg) return engine::Fail(bg.error());
  d.background = std::move(*bg);
  // Logo and sound are added in the same pass to keep their indices equal. Any load error gives up
  // the whole Preface, so a half-filled one is never returned.
  for (const char* name : LOGO_NAMES) {
    auto l = newLogo(name);
    if (!l) return engine::Fail(l.error());
    d.logos.push_back(std::move(*l));
    auto sound = util::LoadFXFromOGG(fmt::format("fx/logo_{}.ogg", name));
    if (!sound) return engine::Fail(engine::Wrapf(sound.error(), "failed to load logo fx"));
    d.fxs.push_back(std::move(*sound));
  }
  return d;
}

engine::Result<void> Preface::Update(const state::preface::Preface& s) {
  state = s;
  if (state.ConfirmLoadAutosave) {
    // The drawer is built when the question first appears and kept while it stays open, so it is
    // not loaded again each tick. Once the question is gone it is dropped, and a later one starts
    // fresh.
    if (!confirm) {
      auto c = windowdrawer::confirmdrawer::NewConfirm("loadautosave");
      if (!c) return engine::Fail(engine::Wrapf(c.error(), "failed to create confirm drawer"));
      confirm = std::move(*c);
    }
    confirm->Update(*state.ConfirmLoadAutosave);
  } else {
    confirm.reset();
  }
  // The background keeps moving in every step, even behind the question and the notice, where Draw
  // leaves it out.
  background.Update(1);
  if (state.Step == state::preface::TitleStepTeamLogos) {
    const std::size_t i = std::size_t(state.CurrentLogoIndex);
    engine::At(logos, i).update();
    // The previous player is closed first because playingFX holds just one; overwriting it would
    // lose the means of stopping the earlier sound.
    state.StepTick.Once(LOGO_APPEARS_AT, [&] {
      Close();
      playingFX = engine::At(fxs, i).Play();
    });
  }
  return {};
}

void Preface::Close() {
  // Before the first logo there is no player, so closing then does nothing.
  if (!playingFX) return;
  // A sound that will not stop must not stop the game.
  if (auto r = playingFX.Close(); !r) engine::Logf("failed to close logo fx: {}", r.error().Message());
}

void Preface::Draw(engine::Image& screen) const {
  // An open question replaces the whole picture, background included.
  if (confirm) {
    confirm->Draw(screen);
    return;
  }
  const auto& res = settings::Current().Resolution;
  const int w = settings::Width(res);
  const int h = settings::Height(res);
  const bool shown = state.StepTick.Elapsed() >= LOGO_APPEARS_AT;
  if (state.Step == state::preface::TitleStepPreface) {
    if (!shown) return;
    auto opts = fontutil::Option(fontutil::LAYOUT_LARGE);
    opts.primary = engine::Align::Center;
    opts.secondary = engine::Align::Center;
    opts.geom.Translate(double(w) / 2, double(h) / 2);
    engine::DrawText(screen, util::GetLocalizedText("preface", "msg"), font, opts);
    return;
  }
  background.Draw(screen, constant::pixel::DayOption());
  if (!shown) return;
  const auto& anim = engine::At(logos, std::size_t(state.CurrentLogoIndex)).current();
  const auto& frame = anim.Current().Image;
  // The frames are doubled at 2560x1440 and drawn at their own size otherwise. There a frame 800
  // wide becomes 1600 and starts at (2560 - 1600) / 2 = 480. The integer division keeps the logo
  // on whole pixels.
  const double factor = res == "2560x1440" ? 2 : 1;
  engine::DrawImageOptions opts;
  opts.geom.Scale(factor, factor);
  opts.geom.Translate(double((w - std::int64_t(frame.Width() * factor)) / 2),
                      double((h - std::int64_t(frame.Height() * factor)) / 2));
  anim.Draw(screen, opts);
}

}  // namespace game::drawer::preface
