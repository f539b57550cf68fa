// The room: background with its fade and quake, the survivors' room
// pictures, the inventory, the dragged picture, the pod's screen, and the
// standing characters with their slides and flash lines.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/random.hpp"
#include "game/drawer/day/day.hpp"

namespace game::drawer::day {

namespace {

using constant::pixel::DayOption;
using constant::pixel::DayPixel;

void translate(engine::DrawImageOptions& o, double x, double y) { o.geom.Translate(x, y); }

}  // namespace

// Gives a random twitch for hovered and dragged pictures, drawn afresh on each call. A horizontal
// draw of 0 to 8 becomes -8 to 0 and a vertical draw of 0 to 17 becomes -8 to 9, so 3 and 12 give
// (-5, 4). Larger draws give 0, which leaves the picture at rest in most frames.
std::pair<int, int> Day::getHoverOffset() {
  const auto x = engine::random::Below(60);
  const auto y = engine::random::Below(200);
  return {x < 9 ? int(x) - 8 : 0, y < 18 ? int(y) - 8 : 0};
}

// Takes the first survivor with this ID. An empty result means either no variant or no such
// survivor, and callers treat both alike: the picture path then carries no variant suffix.
std::string Day::variantOf(const std::string& id) const {
  for (const auto& s : state.Survivors) {
    if (s.ID == id) return s.Variant;
  }
  return "";
}

// True only while the current script is a Say by this speaker and its message is still being
// revealed. Current() may be null, so that is tested before the variant is inspected.
bool Day::isCharacterTalking(const std::string& name) const {
  if (state.ShouldMessageFullyShown) return false;
  const auto* cur = state.Scripter.Current();
  const auto* say = cur == nullptr ? nullptr : std::get_if<script::Say>(cur);
  return say != nullptr && say->SpeakerID == name;
}

void Day::updateBackground() {
  const std::string id = fmt::format("{}", state.BG.ScriptID);
  // The tick carries the script ID as its state, so it changes once for each new background
  // script, even when two scripts in a row ask for the same effect.
  if (bgTick.GetState() != id) bgTick.Change(id);
  bgTick.Advance(1);
  smallpod.playingNormal.Update(1);
}

// Loads line images and sprites on first use and caches them, so drawCharacters can look them up
// without loading. The first failed load ends the update with an error, leaving later characters
// and the dropping of pictures undone.
engine::Result<void> Day::updateCharacters() {
  slideTick.Advance(1);
  const std::string id = fmt::format("{}", state.Slide.ScriptID);
  // Changed after the advance, so the frame that brings in a new slide does not also count as one
  // of its ticks.
  if (slideTick.GetState() != id) slideTick.Change(id);
  for (const auto& c : state.Show.Characters) {
    const std::string variant = variantOf(c.Character);
    sdKey line{c.Character, variant};
    // Line images depend on character and variant but not on expression, so one serves every
    // expression of that pair.
    if (!lineMap.count(line)) {
      const std::string path = variant.empty() ? fmt::format("images/characters/{}/line.png", c.Character)
                                               : fmt::format("images/characters/{}-{}/line.png", c.Character, variant);
      auto img = util::LoadImage(path);
      if (!img) return engine::Fail(engine::Error(fmt::format("failed to load line image: {}", img.error().Message())));
      lineMap.emplace(line, std::move(*img));
    }
    spriteKey key{c.Character, variant, c.Expression};
    auto it = spriteMap.find(key);
    if (it == spriteMap.end()) {
      auto sp = util::NewSprite(c.Character, variant, c.Expression);
      if (!sp) return engine::Fail(sp.error());
      it = spriteMap.emplace(key, std::move(*sp)).first;
    }
    // A cached sprite may have lost its pictures while off stage. They must be back before this
    // frame is drawn, because drawing does not reload them.
    if (it->second.PicturesDropped()) {
      if (auto r = it->second.LoadPictures(); !r) return engine::Fail(r.error());
    }
    it->second.Update(isCharacterTalking(c.Character));
  }
  // Sprites off stage keep their clocks but not their pictures.
  for (auto& [key, sprite] : spriteMap) {
    if (sprite.PicturesDropped()) continue;
    bool onStage = false;
    for (const auto& c : state.Show.Characters) {
      // The key has to be built just as in the loop above, variant included; otherwise a sprite on
      // stage would lose its pictures and load them again on the next update.
      if (key == spriteKey{c.Character, variantOf(c.Character), c.Expression}) onStage = true;
    }
    if (!onStage) sprite.DropPictures();
  }
  return {};
}

// Shifts the room vertically by a sine of the tick count, in radians. "heavy" and "light" last for
// ticks 0 to 7, while "long" goes on as long as the effect is set. At scale 1, "heavy" gives 0 at
// tick 0, about 34 at tick 1 and about -30 at tick 4.
void Day::quake(engine::DrawImageOptions& opts) const {
  if (state.BG.Effect != "quake") return;
  const std::int64_t c = bgTick.Elapsed();
  double a = 0;
  if (state.BG.Option == "heavy" && c < 8) a = 40;
  if (state.BG.Option == "light" && c < 8) a = 20;
  if (state.BG.Option == "long") a = 40;
  if (a == 0) return;
  translate(opts, 0, std::sin(double(c)) * a * constant::pixel::DayScale());
}

// Paints back to front: room, survivors, inventory, dragged face, popup, fade. The quake is
// applied to the options before anything is drawn and they are handed on, so the contents shake
// with the room. A "black" background returns at once and skips the fade too.
void Day::drawBackground(engine::Image& screen) const {
  if (state.BG.Name == "black") return;
  auto opts = DayOption();
  quake(opts);
  screen.DrawImage(background, opts);
  const auto branch = state.Scripter.BranchState;
  if (branch != scripter::day::BranchStateNone) drawSDs(screen, opts);
  drawInventory(screen, opts);
  if (branch == scripter::day::BranchStatePicking && !state.DragAndDrop.Face.empty()) drawDraggedSD(screen, opts);
  if (state.IsPickingItem()) drawPopup(screen, opts);
  if (state.BG.Effect == "fade") {
    if (state.BG.Option == "in") {
      util::DrawFadeIn(screen, bgTick, 30, 3);
    } else if (state.BG.Option == "out") {
      util::DrawFadeOut(screen, bgTick, 30, 3);
    }
  }
}

// Draws the survivors who are present, not hidden and have pictures. While selecting, only
// talkable ones are highlighted; while picking, talkability is ignored and all are highlighted
// together, when a face is being picked or something is dragged to one.
void Day::drawSDs(engine::Image& screen, const engine::DrawImageOptions& room) const {
  const auto branch = state.Scripter.BranchState;
  const auto& hidden = state.HiddenCharacters;
  for (const auto& s : state.Survivors) {
    auto pics = sdMap.find(sdKey{s.ID, s.Variant});
    if (pics == sdMap.end() || !s.IsPresent) continue;
    if (std::find(hidden.begin(), hidden.end(), s.ID) != hidden.end()) continue;
    // The dragged face is left out here because drawDraggedSD paints it later, above the
    // inventory.
    if (s.ID == state.DragAndDrop.Face) continue;
    const bool talkable = state.Scripter.IsTalkable(s.ID);
    bool highlighted = false;
    if (branch == scripter::day::BranchStateSelecting) highlighted = talkable;
    if (branch == scripter::day::BranchStatePicking) highlighted = state.IsPickingFace() || state.IsDraggingToFace();
    const auto box = resource::GetFace(s.ID).Position;
    // A fresh copy for each survivor keeps one's position and twitch from adding to the next
    // one's.
    auto o = room;
    translate(o, double(box.Left.ToInt()), double(box.Top.ToInt()));
    if (input.HoveredSD == s.ID && highlighted) {
      const auto [jx, jy] = getHoverOffset();
      translate(o, jx, jy);
    }
    screen.DrawImage(highlighted ? pics->second.highlighted : pics->second.normal, o);
    if (talkable) {
      const double sc = constant::pixel::DayScale();
      // Builds on the survivor's own options, so the bubble twitches along with the picture.
      translate(o, 4 * sc, -36 * sc);
      screen.DrawImage(normalBubble, o);
    }
  }
}

// Below pick status 3 the picture follows the cursor; from 3 on it stays at the stored position.
// Subtracting the cursor offset keeps the grabbed point under the cursor: a cursor at 300 with an
// offset of 20 puts the left edge at 280.
std::pair<double, double> Day::dragPosition() const {
  const auto& d = state.DragAndDrop;
  double x = 0, y = 0;
  if (state.PickStatus() < 3) {
    const auto c = state.CursorPosition();
    x = double(c.X);
    y = double(c.Y);
  } else {
    x = double(d.SelectOverCursorX);
    y = double(d.SelectOverCursorY);
  }
  return {x - double(d.CursorOffsetX), y - double(d.CursorOffsetY)};
}

// Paints the screen over the "ipod" item. Callers pass the options that item was just drawn with,
// so the screen shares its position and twitch. The playing animation shows only when no branch is
// active.
void Day::drawPod(engine::Image& screen, const engine::DrawImageOptions& opts) const {
  if (state.Scripter.BranchState != scripter::day::BranchStateNone) {
    const bool lit = state.IsPickingItem() || state.Pick.SelectedItem == "ipod";
    screen.DrawImage(lit ? smallpod.errorHighlighted : smallpod.errorNormal, opts);
  } else {
    smallpod.playingNormal.Draw(screen, opts);
  }
}

void Day::drawInventory(engine::Image& screen, const engine::DrawImageOptions& room) const {
  const bool picking = state.Scripter.BranchState == scripter::day::BranchStatePicking;
  const itemImage* dragged = nullptr;
  for (const auto& item : state.Inventory) {
    auto pics = itemMap.find(item.ID);
    if (pics == itemMap.end() || !item.IsPresent) continue;
    // Held back and drawn after the loop, so that it lies above every other item.
    if (item.ID == state.DragAndDrop.Item) {
      dragged = &pics->second;
      continue;
    }
    // Outside picking nothing is highlighted, even if an item is still marked as selected.
    const bool highlighted = picking && (state.IsPickingItem() || state.Pick.SelectedItem == item.ID);
    const auto box = resource::GetItem(item.ID).Position;
    auto o = room;
    translate(o, double(box.Left.ToInt()), double(box.Top.ToInt()));
    if (input.HoveredItem == item.ID) {
      const auto [jx, jy] = getHoverOffset();
      translate(o, jx, jy);
    }
    screen.DrawImage(highlighted ? pics->second.highlighted : pics->second.normal, o);
    if (item.ID == "ipod") drawPod(screen, o);
  }
  if (dragged != nullptr) {
    auto o = room;
    const auto [jx, jy] = getHoverOffset();
    const auto [x, y] = dragPosition();
    translate(o, jx + x, jy + y);
    screen.DrawImage(dragged->highlighted, o);
    if (state.DragAndDrop.Item == "ipod") drawPod(screen, o);
  }
}

// Expects a non-empty dragged face, which drawBackground checks. The twitch is added to the drag
// position, so the picture trembles even when the cursor is still.
void Day::drawDraggedSD(engine::Image& screen, const engine::DrawImageOptions& room) const {
  const auto& id = state.DragAndDrop.Face;
  std::string variant;
  for (const auto& s : state.Survivors) {
    if (s.ID == id) variant = s.Variant;
  }
  // A dragged face that is not in the room has no picture: nothing to draw.
  auto pics = sdMap.find(sdKey{id, variant});
  if (pics == sdMap.end()) return;
  auto o = room;
  const auto [jx, jy] = getHoverOffset();
  const auto [x, y] = dragPosition();
  translate(o, jx + x, jy + y);
  screen.DrawImage(pics->second.highlighted, o);
}

// Returns the horizontal slide offset, 0 for any character but the target. The distance is the
// screen width plus 200, covered in 5 ticks. With a width of 960 it is 1160, so tick 2 gives 464:
// "out" to the left yields -464, and any other way from the left yields -1160 + 464 = -696. From
// tick 5 on, "out" stays at the full distance and the rest settle at 0.
std::int64_t Day::getSlideOffsetX(const std::string& character) const {
  const auto& sl = state.Slide;
  if (sl.Target.empty() || sl.Target != character) return 0;
  const std::int64_t F = constant::pixel::ScreenWidth() + 200;
  const std::int64_t c = slideTick.Elapsed();
  const std::int64_t d = c < 5 ? c * F / 5 : F;
  if (sl.Way == "out") return sl.Direction == "left" ? -d : d;
  return sl.Direction == "left" ? -F + d : F - d;
}

// Draws the standing characters in list order, later ones on top, and nothing at all during a
// cut-in. A character who is not among the survivors gets no variant and an appeal of 0, hence the
// normal status.
void Day::drawCharacters(engine::Image& screen) const {
  if (!state.CutIn.empty()) return;
  const auto& chars = state.Show.Characters;
  const int n = int(chars.size());
  const double s = constant::pixel::DayScale();
  for (int i = 0; i < n; ++i) {
    const auto& c = chars[std::size_t(i)];
    const auto [survivor, found] = state.GetSurvivor(c.Character);
    const std::string variant = found ? survivor.Variant : "";
    const int appeal = found ? survivor.Appeal : 0;
    // A sprite that failed to load ended the update; none here means none to draw.
    auto sp = spriteMap.find(spriteKey{c.Character, variant, c.Expression});
    if (sp == spriteMap.end()) continue;
    auto o = DayOption();
    translate(o, double(layout::day::CharacterLeftX(n, i).ToInt()), double(DayPixel(40).ToInt()));
    // Blink and slide offsets go into the shared options, so the sprite and its flash line move
    // together.
    translate(o, sp->second.BlinkOffsetX() + double(getSlideOffsetX(c.Character)), 0);
    sp->second.Draw(screen, o, appeal >= 50 ? util::SpriteStatusFull : util::SpriteStatusNormal);
    const auto [flashing, offset] = sp->second.FlashX();
    if (state.Scripter.IsFlashing && flashing) {
      auto line = lineMap.find(sdKey{c.Character, variant});
      if (line != lineMap.end()) {
        // The line starts from the sprite's final position; only the copy receives the extra flash
        // offset.
        auto lo = o;
        translate(lo, offset * s, 0);
        screen.DrawImage(line->second, lo);
      }
    }
  }
}

}  // namespace game::drawer::day
