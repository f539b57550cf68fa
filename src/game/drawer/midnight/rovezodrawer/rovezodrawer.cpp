/*
 * Holds a copy of the minigame's state and turns it into pictures and sound. Update takes the copy
 * in a running tick, starts the sounds that are due and moves the runner's animation on; Hold
 * takes the copy without doing either. Draw leaves that state alone: it repaints the whole inner
 * screen from the last copy and sets it onto the phone's display. Positions stay in phone units,
 * with the stage's scroll subtracted, until P, Put and Text multiply them by the phone scale.
 */
#include "game/drawer/midnight/rovezodrawer/rovezodrawer.hpp"

#include <fmt/format.h>

#include "game/constant/pixel/pixel.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::midnight::rovezodrawer {

namespace {

namespace px = constant::pixel;
constexpr const char* kDir = "images/midnight/rovezo/";
constexpr engine::Color kBlack{0, 0, 0, 255};
constexpr engine::Color kWhite{255, 255, 255, 255};

double S() { return px::CellphoneScale(); }
double P(double units) { return units * S(); }

engine::Result<engine::Image> Load(const std::string& name, const char* what) {
  auto img = util::LoadImage(std::string(kDir) + name);
  if (!img) return engine::Fail(engine::Wrapf(img.error(), "failed to load {}", what));
  return *img;
}

// An image at the phone scale with its top-left at (x, y) units; mirrored
// images are flipped and shifted right by shift units first.
void Put(engine::Image& dst, const engine::Image& img, double x, double y, bool mirror = false, double shift = 0,
         double scale = 1) {
  // The order of the steps matters. Flipping puts the picture left of zero, and the shift brings
  // it back before the final move to (x, y). The extra scale comes after the shift and shrinks it
  // too: a shift of 16 units at scale 0.5 moves the picture by 8.
  engine::DrawImageOptions o;
  o.geom.Scale(S(), S());
  if (mirror) {
    o.geom.Scale(-1, 1);
    o.geom.Translate(P(shift), 0);
  }
  o.geom.Scale(scale, scale);
  o.geom.Translate(P(x), P(y));
  dst.DrawImage(img, o);
}

void Text(engine::Image& dst, const engine::Face& face, const std::string& text, int layout, double x, double y,
          engine::Align h, engine::Align v) {
  if (text.empty()) return;
  auto o = util::fontutil::Option(layout);
  o.primary = h;
  o.secondary = v;
  o.geom.Translate(P(x), P(y));
  o.color.ScaleWithColor(kBlack);
  engine::DrawText(dst, text, face, o);
}

engine::Image NewInnerScreen() {
  return engine::Image::New(int(px::ToInt(P(rs::VIEW_WIDTH))), int(px::ToInt(P(rs::VIEW_HEIGHT))));
}

}  // namespace

// The padding is a minimum width, not a limit: 12345 still prints in full as "12345cm".
std::string HighScoreText(int cm) { return fmt::format("{:04d}cm", cm); }
std::string MeterText(int cm) { return fmt::format("{:05d}㎝", cm); }

engine::Result<void> player::load() {
  struct Slot {
    util::Animation* a;
    const char* folder;
  };
  // Stops at the first folder that fails. The animations after it stay unloaded, and NewRovezo
  // then gives up the whole drawer.
  for (auto [a, folder] : {Slot{&land, "player/land"}, Slot{&jump, "player/jump"}, Slot{&drop, "player/drop"},
                           Slot{&dead, "player/collide"}}) {
    auto anim = util::NewAnimation(std::string(kDir) + folder, 3, false);
    if (!anim) return engine::Fail(engine::Wrapf(anim.error(), "failed to load player image"));
    *a = std::move(*anim);
  }
  // Gives the runner a picture before the first updatePlayer. The mode stays empty until then.
  current = jump.Current().Image;
  return {};
}

engine::Result<std::shared_ptr<Rovezo>> NewRovezo() {
  auto d = std::make_shared<Rovezo>();
  const std::string& lang = settings::Current().Lang;
  // Chosen once, when the drawer is made: "ko" takes its own picture, any tag beginning with "zh"
  // shares one, and everything else gets the default.
  const char* menuFile = lang == "ko" ? "menu_ko.png" : lang.starts_with("zh") ? "menu_zh.png" : "menu_default.png";
  auto menu = Load(menuFile, "menu image");
  if (!menu) return engine::Fail(menu.error());
  d->menu = *menu;
  if (auto r = d->player_.load(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load player images"));
  struct Pic {
    engine::Image* img;
    const char* file;
    const char* what;
  };
  for (auto [img, file, what] : {Pic{&d->flowerAlive, "flower_alive.png", "flower_alive image"},
                                 Pic{&d->flowerDead, "flower_dead.png", "flower_dead image"},
                                 Pic{&d->boots, "boots.png", "boots image"}}) {
    auto r = Load(file, what);
    if (!r) return engine::Fail(r.error());
    *img = *r;
  }
  auto paper = util::NewAnimation(std::string(kDir) + "paper", 3, true);
  if (!paper) return engine::Fail(engine::Wrapf(paper.error(), "failed to load paper animation"));
  d->paper = std::move(*paper);
  auto before = Load("finger_before.png", "finger before image");
  if (!before) return engine::Fail(before.error());
  d->fingerBeforeShot = *before;
  auto after = util::LoadImage(std::string(kDir) + "finger_after.png");
  if (!after) return engine::Fail(after.error());
  d->fingerAfterShot = *after;
  for (auto [img, file, what] : {Pic{&d->orihaNormal, "oriha_normal.png", "oriha normal image"},
                                 Pic{&d->orihaTilted, "oriha_tilted.png", "oriha tilted image"},
                                 Pic{&d->lifeAlive, "life_alive.png", "life alive image"},
                                 Pic{&d->lifeDead, "life_dead.png", "life dead image"}}) {
    auto r = Load(file, what);
    if (!r) return engine::Fail(r.error());
    *img = *r;
  }
  // The screen and the resolution it was made for are set together, so followResolution finds
  // nothing to do until the setting changes.
  d->innerScreen = NewInnerScreen();
  d->lastResolution = settings::Current().Resolution;
  d->font = util::fontutil::Font();
  // Stored under the name that updateFX asks for, so the death sound is found in the map by play.
  // Other sounds are loaded when they are first requested.
  auto dead = util::LoadFXFromOGG("fx/rovezo_dead.ogg");
  if (!dead) return engine::Fail(engine::Wrapf(dead.error(), "failed to load fx"));
  d->fxMap["rovezo_dead"] = *dead;
  return d;
}

// The list of played sounds is emptied before the stage check, so it is also empty after an update
// without a stage. Sounds come first: if one fails to load, the update ends there and the runner's
// animation does not move in that tick.
engine::Result<void> Rovezo::Update(const rs::Rovezo& copy) {
  state = copy;
  played.clear();
  if (!state.Stage) return {};
  if (auto r = updateFX(); !r) return r;
  followResolution();
  updatePlayer();
  return {};
}

void Rovezo::Hold(const rs::Rovezo& copy) {
  state = copy;
  played.clear();
  if (!state.Stage) return;
  followResolution();
  if (state.Stage->Player) util::debugprint::Add("mode:", player_.mode);
}

// The inner screen's size in pixels depends on the phone scale, so a new resolution needs a new
// image. Its old contents can go because Draw clears and repaints it each time.
void Rovezo::followResolution() {
  if (settings::Current().Resolution == lastResolution) return;
  innerScreen = NewInnerScreen();
  lastResolution = settings::Current().Resolution;
}

// The mode strings must match those set in updatePlayer. Any other mode, including the empty one
// before the first update, reads the jump animation.
int Rovezo::PlayerFrame() const {
  const auto& p = player_;
  if (p.mode == "collide") return p.dead.CurrentID();
  if (p.mode == "drop") return p.drop.CurrentID();
  if (p.mode == "land") return p.land.CurrentID();
  return p.jump.CurrentID();
}

// The name is also the file's stem: "rovezo_dead" means fx/rovezo_dead.ogg. A sound is loaded once
// and kept. If loading fails, nothing is stored or listed as played, and the error goes up through
// Update.
engine::Result<void> Rovezo::play(const std::string& name) {
  auto it = fxMap.find(name);
  if (it == fxMap.end()) {
    auto fx = util::LoadFXFromOGG(fmt::format("fx/{}.ogg", name));
    if (!fx) return engine::Fail(engine::Wrapf(fx.error(), "failed to load fx"));
    it = fxMap.emplace(name, *fx).first;
  }
  it->second.Play();
  played.push_back(name);
  return {};
}

engine::Result<void> Rovezo::updateFX() {
  const auto& st = *state.Stage;
  if (st.Player && st.Player->Dead) {
    deathTick.Advance(1);
  } else {
    deathTick.Reset();
  }
  // Tested for equality because the count goes on rising while the player stays dead. It passes 30
  // once per death, so the sound starts once, on the 30th update that finds the player dead.
  if (deathTick.Elapsed() == 30) {
    if (auto r = play("rovezo_dead"); !r) return r;
  }
  const auto& slot = st.FXTick;
  // A request seen at update 41 is remembered as 41, so another look at the same stage with the
  // count still at 41 stays silent. Holding the stage by shared pointer keeps its address from
  // being reused by a new stage, which would make the comparison wrong.
  const bool again = fxStage == state.Stage && fxUpdate == st.Updates;
  if (slot.Elapsed() == 0 && slot.Delta() == 0 && !slot.GetState().empty() && !again) {
    // Remembered before playing, so a sound that fails to load is not tried again for the same
    // stage update.
    fxStage = state.Stage;
    fxUpdate = st.Updates;
    if (auto r = play(slot.GetState()); !r) return r;
  }
  return {};
}

void Rovezo::updatePlayer() {
  const auto& st = *state.Stage;
  if (!st.Player) return;
  auto& p = player_;
  // Death is tested first, so a dead player shows the collision whether falling or standing.
  // Dropping comes before the ground test, and jumping is what remains. The three living moves
  // each set the other two back with Init, so a move starts over when it is next chosen.
  if (st.Player->Dead) {
    p.dead.Update(1);
    p.current = p.dead.Current().Image;
    p.mode = "collide";
  } else if (st.Player->IsDropping()) {
    p.drop.Update(1);
    p.current = p.drop.Current().Image;
    p.land.Init(), p.jump.Init();
    p.mode = "drop";
  } else if (st.Player->OnGround) {
    p.land.Update(1);
    p.current = p.land.Current().Image;
    p.drop.Init(), p.jump.Init();
    p.mode = "land";
  } else {
    p.jump.Update(1);
    p.current = p.jump.Current().Image;
    p.land.Init(), p.drop.Init();
    p.mode = "jump";
  }
  util::debugprint::Add("mode:", p.mode);
}

void Rovezo::Draw(engine::Image& screen) const {
  engine::Image inner = innerScreen;
  inner.Clear();
  inner.FillRect(0, 0, float(P(rs::VIEW_WIDTH)), float(P(rs::VIEW_HEIGHT)), kWhite);
  const bool hasSpace = state.Stage != nullptr;
  // On the title the shapes go over the menu picture. In play the meter's white strip covers
  // shapes that reach the top of the view, the boots are drawn after it and so stay visible there,
  // and the clear text lies over them all.
  if (state.Mode == rs::ModeIndex) {
    drawIndex(inner);
    if (hasSpace) drawSpace(inner);
  } else {
    if (hasSpace) drawSpace(inner);
    drawMeter(inner);
    if (hasSpace) drawBoots(inner);
    drawStageClear(inner);
  }
  engine::DrawImageOptions o;
  o.geom.Translate(double(px::CellphonePixel(245).ToInt()), double(px::CellphonePixel(34).ToInt()));
  screen.DrawImage(inner, o);
}

// Needs Stats to be present, which both callers check. With Life at 2 and x at 63, the marks at 63
// and 71 are alive and the one at 79 is dead. More than three lives still show as three.
void Rovezo::drawLives(engine::Image& dst, double x, double y) const {
  for (int i = 0; i < 3; ++i) Put(dst, i < state.Stats->Life ? lifeAlive : lifeDead, x + 8 * i, y);
}

void Rovezo::drawIndex(engine::Image& dst) const {
  if (!state.Stats) return;
  engine::DrawImageOptions o = px::NightOption();
  dst.DrawImage(menu, o);
  const auto& stats = *state.Stats;
  const std::string score =
      stats.Cleared ? util::GetLocalizedText("rovezo", "cleared") : HighScoreText(stats.HighScore);
  Text(dst, font, score, 1, 75, 103, engine::Align::Center, engine::Align::Center);
  drawLives(dst, 63, 116);
  if (stats.Life > 0) {
    // Blinks in turns of 60 ticks: shown for 0 to 59, hidden for 60 to 119, shown again from 120.
    // The text for no lives left does not blink.
    if ((state.Tick.Elapsed() / 60) % 2 == 0) {
      Text(dst, font, util::GetLocalizedText("rovezo", "press_start"), 1, 75, 137, engine::Align::Center,
           engine::Align::Center);
    }
  } else {
    Text(dst, font, util::GetLocalizedText("rovezo", "see_you_tomorrow"), 1, 75, 137, engine::Align::Center,
         engine::Align::Center);
  }
}

// Needs a stage; Draw checks for it. The first matching tag decides how a shape is drawn, and a
// shape with none of these tags is passed over. Boots are left to drawBoots.
void Rovezo::drawSpace(engine::Image& dst) const {
  const auto& st = *state.Stage;
  const double scroll = st.ScrollY;
  const auto& goal = st.KilledOrihaTick;
  const bool afterGoal = !goal.GetState().empty();
  const auto& shapes = st.Space.Shapes();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const auto& sh = shapes[i];
    const auto box = sh.Box();
    if (sh.Has(rs::TagOrihaHead)) {
      double y = sh.Position().y - scroll;
      if (afterGoal) {
        // Integer division makes the fall move in steps of five ticks, 30 units each. At 64 ticks
        // n is 0 and the head has not moved; at 72 it is 10, which lowers the head by 60 units.
        // Before tick 60 n is never positive, so the check below keeps the head in place.
        const auto n = (goal.Elapsed() - 60) / 5 * 5;
        if (n > 0) y += 360.0 * double(n) / 60;
      }
      Put(dst, afterGoal && goal.Elapsed() >= 30 ? orihaTilted : orihaNormal, sh.Position().x, y);
      continue;
    }
    if (afterGoal) continue;
    if (sh.Has(rs::TagPlayer)) {
      Put(dst, player_.current, box.Left, box.Top - scroll, st.Player && st.Player->IsFacingLeft, box.Width(), 0.5);
    } else if (sh.Has(rs::TagPlatform)) {
      dst.FillRect(float(P(box.Left)), float(P(box.Top - scroll)), float(P(box.Width())), float(P(box.Height())),
                   kBlack);
    } else if (sh.Has(rs::TagFlower)) {
      bool wilted = false;
      if (st.FlowerMap) {
        // Flowers are keyed by the middle of the box's bottom edge: left 40, width 8 and bottom
        // 120 give {44, 120}. The key must match the stage's exactly. A flower not in the map
        // stays alive, and one in it wilts from its fifth tick.
        auto it = st.FlowerMap->find(rs::FlowerKey{box.Left + box.Width() / 2, box.Bottom});
        wilted = it != st.FlowerMap->end() && it->second.Elapsed() > 4;
      }
      Put(dst, wilted ? flowerDead : flowerAlive, box.Left, box.Top - scroll);
    } else if (sh.Has(rs::TagPaper)) {
      Put(dst, paper.Current().Image, box.Left, box.Top - scroll);
    } else if (sh.Has(rs::TagFinger)) {
      // The loop index serves as the shape's ID. Without a finger record the side it faces and
      // whether it has shot are unknown, so the shape is skipped.
      const auto* f = st.FingerOf(rs::sp::ShapeID(i));
      if (!f) continue;
      Put(dst, f->IsShot ? fingerAfterShot : fingerBeforeShot, box.Left, box.Top - scroll, f->IsFacingLeft,
          box.Width());
    }
  }
}

// Needs a stage. Unlike a finger, boots without a record are still drawn, just not mirrored.
void Rovezo::drawBoots(engine::Image& dst) const {
  const auto& st = *state.Stage;
  const auto& shapes = st.Space.Shapes();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (!shapes[i].Has(rs::TagBoots)) continue;
    const auto* b = st.BootsOf(rs::sp::ShapeID(i));
    const auto pos = shapes[i].Position();
    Put(dst, boots, pos.x, pos.y - st.ScrollY, b && b->IsFacingLeft, shapes[i].Box().Width());
  }
}

void Rovezo::drawMeter(engine::Image& dst) const {
  if (!state.Stage) return;
  dst.FillRect(0, 0, float(P(rs::VIEW_WIDTH)), float(P(12)), kWhite);
  Text(dst, font, MeterText(state.Stage->Centimeter()), 0, 2, 0, engine::Align::Start,
       engine::Align::Start);
  if (state.Stats) drawLives(dst, 124, 1);
}

void Rovezo::drawStageClear(engine::Image& dst) const {
  if (!state.Stage || !state.Stage->Cleared()) return;
  Text(dst, font, util::GetLocalizedText("rovezo", "cleared"), 2, 75, 98, engine::Align::Center,
       engine::Align::Center);
}

}  // namespace game::drawer::midnight::rovezodrawer
