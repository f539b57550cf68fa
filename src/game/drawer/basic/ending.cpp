// The intro card, the post-ending background and the two ending sequences.
#include <cmath>

#include "engine/input.hpp"
#include "game/drawer/basic/basic.hpp"
#include "game/resource/music.hpp"
#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"

namespace game::drawer::basic {

namespace {

using constant::pixel::DayOption;
using constant::pixel::NightOption;

double screenWidth() { return double(constant::pixel::ScreenWidth()); }
// Pixels per unit of the 320-wide layout the endings use: 6 at a width of 1920.
double nightScale() { return screenWidth() / 320.0; }

// The hold length in frames; drawSqueeze measures the tint and the vignette as SqueezeFrames
// divided by this.
constexpr int kSqueezeHold = state::basic::SQUEEZE_HOLD_DURATION;

}  // namespace

// Loads into locals and stores them only when all three have succeeded. updateFinger takes a valid
// hovered image as proof that the set is complete, so a failed load leaves it unset and the next
// update tries again.
engine::Result<void> finger::load() {
  auto h = util::LoadImage("images/ending/finger/finger_hovered.png");
  if (!h) return engine::Fail(h.error());
  auto p = util::LoadImage("images/ending/finger/finger_pushed.png");
  if (!p) return engine::Fail(p.error());
  auto o = util::NewAnimation("images/ending/finger/outro", 30, false);
  if (!o) return engine::Fail(o.error());
  hovered = std::move(*h);
  pushed = std::move(*p);
  outro = std::move(*o);
  return {};
}

engine::Result<void> squeeze::load(const std::string& route) {
  auto c = util::NewFreeAnimation("images/ending/squeeze/common", {1, 99, 99, 99, 99, 99}, false);
  if (!c) return engine::Fail(engine::Wrapf(c.error(), "failed to load squeeze-common animation"));
  auto e = util::NewAnimation("images/ending/squeeze/effect", 3, true);
  if (!e) return engine::Fail(engine::Wrapf(e.error(), "failed to load squeeze-effect animation"));
  auto m = util::NewAnimation("images/ending/squeeze/effect_mask", 5, true);
  if (!m) return engine::Fail(engine::Wrapf(m.error(), "failed to load squeeze-effect-mask animation"));
  offscreen = engine::Image::New(320, 180);
  // The route is part of the file name: "atonement" asks for fx/endsqueeze_atonement.ogg. A route
  // without such a file therefore fails here.
  auto f = util::LoadFXFromOGG("fx/endsqueeze_" + route + ".ogg");
  if (!f) return engine::Fail(engine::Wrapf(f.error(), "failed to load endsqueeze sound"));
  // Only the route's own closing animation is loaded. The other optional stays empty, which is why
  // updating and drawing test it first.
  if (route == "suicide") {
    auto b = util::NewAnimation("images/ending/squeeze/blood", 8, false);
    if (!b) return engine::Fail(engine::Wrapf(b.error(), "failed to load squeeze-blood animation"));
    blood = std::move(*b);
  } else if (route == "atonement") {
    auto a = util::NewAnimation("images/ending/squeeze/atonement", 8, false);
    if (!a) return engine::Fail(engine::Wrapf(a.error(), "failed to load squeeze-atonement animation"));
    atonement = std::move(*a);
  }
  // common doubles as the loaded flag for updateSqueeze and drawSqueeze, so it must be set only
  // after the last load that can fail.
  common = std::move(*c);
  effect = std::move(*e);
  effectMask = std::move(*m);
  fx = std::move(*f);
  return {};
}

// ---------------------------------------------------------------- intro card

void Basic::drawIntro(engine::Image& screen) const {
  if (introBG) introBG->Draw(screen, DayOption());
  // The message first shows at tick 5 and goes away as soon as the state turns to "out", while the
  // background keeps being drawn.
  if (state.IntroTick.Elapsed() > 4 && state.IntroTick.GetState() != "out") {
    auto o = util::fontutil::Option(1);
    o.primary = engine::Align::Center;
    o.secondary = engine::Align::Center;
    o.geom.Translate(screenWidth() / 2, screenWidth() * 540.0 / 960.0 / 2);
    engine::DrawText(screen, state.IntroMessage, font, o);
  }
}

// ---------------------------------------------------------------- post-ending background

engine::Result<void> Basic::updatePostendBG() {
  // far serves as the loaded flag. Both images are stored together further down, so a valid far
  // means middle is there too.
  if (!state.HasPostendBG || postendBG_.far.Valid()) return {};
  auto f = util::LoadImage("images/postend/bg_far.png");
  if (!f) return engine::Fail(f.error());
  auto m = util::LoadImage("images/postend/bg_middle.png");
  if (!m) return engine::Fail(m.error());
  postendBG_.far = std::move(*f);
  postendBG_.middle = std::move(*m);
  return {};
}

void Basic::drawPostendBG(engine::Image& screen) const {
  if (!state.HasPostendBG || !postendBG_.far.Valid()) return;
  // Painted far to near, each layer following part of the ribbon picture's movement to give depth.
  // With boxOffset at -100 and a width of 1920 the ribbon moves -400 pixels, the far layer -280
  // and the middle one -340.
  const std::pair<const engine::Image*, double> layers[2] = {{&postendBG_.far, 0.7}, {&postendBG_.middle, 0.85}};
  for (const auto& [img, f] : layers) {
    auto o = DayOption();
    o.geom.Scale(2, 2);
    o.geom.Translate(boxOffset.v * screenWidth() / 960.0 * 2 * f, 0);
    screen.DrawImage(*img, o);
  }
}

// ---------------------------------------------------------------- finger

engine::Result<void> Basic::updateFinger() {
  // The pictures are loaded only once the script reaches a finger command, so other scenes do not
  // pay for them.
  if (!std::holds_alternative<script::Finger>(state.Scripter.Current())) return {};
  if (!finger_.hovered.Valid()) {
    if (auto r = finger_.load(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load finger"));
  }
  // The closing animation stands still until the push reaches "outro".
  if (state.Finger.PushTick.GetState() == "outro") finger_.outro.Update(1);
  return {};
}

void Basic::drawFinger(engine::Image& screen) const {
  // Also waits for the state's own IsLoaded, which is separate from the images held here.
  if (!std::holds_alternative<script::Finger>(state.Scripter.Current()) || !state.Finger.IsLoaded) return;
  if (!finger_.hovered.Valid()) return;
  const double s = nightScale();
  if (util::debugprint::Mode() == util::debugprint::DebugPrintModePrint) {
    screen.FillRect(float(138 * s), float(62 * s), float(28 * s), float(32 * s), engine::Color{255, 0, 0, 0});
  }
  // An empty phase means nothing has been pushed yet and shows the hovered picture, "outro" fills
  // the screen, and any other name shows the pushed one.
  const std::string& phase = state.Finger.PushTick.GetState();
  if (phase == "outro") {
    finger_.outro.Draw(screen, NightOption());
    return;
  }
  auto o = NightOption();
  // Cx and Cy are in screen pixels while 6 and 138 are in 320-wide units. At a scale of 6 the
  // picture starts 36 pixels left of the point and 828 above it.
  o.geom.Translate(double(state.Finger.Cx) - 6 * s, double(state.Finger.Cy) - 138 * s);
  screen.DrawImage(phase.empty() ? finger_.hovered : finger_.pushed, o);
}

// ---------------------------------------------------------------- squeeze

engine::Result<void> Basic::updateSqueeze() {
  const std::string& step = state.SqueezeStep;
  if (step.empty()) return {};
  util::debugprint::Add(step, state.SqueezeFrames);
  // Loaded once, on the first step that has a name, so SqueezeRoute must already be set by then; a
  // later change of route does not load another set.
  if (!squeeze_.common) {
    if (auto r = squeeze_.load(state.SqueezeRoute); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to load squeeze animation"));
    }
  }
  // The squeeze step handles only its own sound. The other named steps close the current music if
  // it is playing.
  if (step == "squeeze") {
    // Tested for exactly 1 so that the sound starts once per hold and not on each frame of it.
    if (state.SqueezeFrames == 1) squeeze_.fxPlayer = squeeze_.fx.Play();
    if (state.SqueezeFrames == 0 && squeeze_.fxPlayer) {
      (void)squeeze_.fxPlayer.Close();
      // Clearing the player stops a second Close on the next tick and makes IsSqueezeSoundPlaying
      // report false.
      squeeze_.fxPlayer = {};
    }
  } else if (resource::CurrentMusicPlayer.IsPlaying()) {
    (void)resource::CurrentMusicPlayer.Close();
  }

  if (step == "fadeout") {
    // Starts at frame 61, the same limit drawSqueeze uses, so the fade is drawn from the moment
    // its tick starts to move.
    if (state.SqueezeFrames > 60) squeeze_.fadeoutTick.Advance(1);
  } else if (step == "squeeze") {
    // The frame is set from the hold count rather than advanced, so the hand follows the count
    // back when the hold is let go.
    squeeze_.common->SetCount(static_cast<std::uint64_t>(state.SqueezeFrames));
    squeeze_.effect.Update(1);
    squeeze_.effectMask.Update(1);
  } else if (step == "atonement") {
    if (squeeze_.atonement) squeeze_.atonement->Update(1);
  } else if (step == "blood") {
    if (squeeze_.blood) squeeze_.blood->Update(1);
  }
  return {};
}

void Basic::drawSqueeze(engine::Image& screen) const {
  const std::string& step = state.SqueezeStep;
  // Nothing can be drawn until updateSqueeze has completed the load.
  if (step.empty() || !squeeze_.common) return;
  const auto night = NightOption();
  if (step == "blood") {
    if (squeeze_.blood) squeeze_.blood->Draw(screen, night);
    return;
  }
  if (step == "atonement") {
    if (squeeze_.atonement) squeeze_.atonement->Draw(screen, night);
    return;
  }
  if (step == "fadeout") {
    // The fade starts from the blood picture if its route loaded one; the others, atonement
    // included, fade from the common animation.
    if (squeeze_.blood) {
      squeeze_.blood->Draw(screen, night);
    } else {
      squeeze_.common->Draw(screen, night);
    }
    if (state.SqueezeFrames > 60) util::DrawFadeOut(screen, squeeze_.fadeoutTick, 90, 3);
    return;
  }
  // Holding: the hand closes, a red tint fades and the vignette closes in.
  squeeze_.common->Draw(screen, night);
  // Without the key held only the hand is drawn, with no tint and no vignette.
  if (!util::input::IsForwardKeyPressed()) return;
  const double s = nightScale();
  const double frames = double(state.SqueezeFrames);
  if (state.SqueezeFrames < kSqueezeHold) {
    // Falls from 20 towards 0 over the hold: with a hold of 100, frame 50 gives 10. The check
    // above keeps the quotient below 1, so the result stays between 1 and 20 and fits the byte.
    const auto e = static_cast<std::uint8_t>(20 - int(frames / kSqueezeHold * 20));
    screen.FillRect(0, 0, float(320 * s), float(s * 180), engine::Color{e, 0, 0, e});
  }
  // The vignette is built on a separate image because DestinationOut erases what lies under the
  // mask. Done directly on the screen it would cut into the hand already drawn there.
  engine::Image off = squeeze_.offscreen;
  off.Clear();
  squeeze_.effect.Draw(off, engine::DrawImageOptions{});
  if (util::IsDebug() && engine::IsKeyPressed(engine::Key::F1)) off.Fill(engine::Color{255, 255, 255, 255});
  const double b = 1 - frames / kSqueezeHold;
  engine::DrawImageOptions mask;
  mask.blend = engine::Blend::DestinationOut;
  mask.geom.Scale(b, b);
  // Keeps a square of side 500 * b centred on the 320 by 180 image while b shrinks: b = 1 gives
  // (-90, -160) and b = 0.5 gives (35, -35). The erased opening shrinks with it, so the effect
  // closes in on the middle.
  mask.geom.Translate((320 - 500 * b) / 2, (180 - 500 * b) / 2);
  squeeze_.effectMask.Draw(off, mask);
  screen.DrawImage(off, night);
}

}  // namespace game::drawer::basic
