/*
 * Builds the drawer of the day scene and runs it from a copy of the day state. NewDay loads the
 * fixed pictures, animations and sounds, and gives up at the first failure. Each Update compares
 * the new state with what was hovered before, stores the copy, loads pictures for items and
 * survivors that have just appeared, and advances what is on show. Draw is const and picks its
 * view by the same tests as Update, a shift before the open scene and that before the room, so the
 * part that was updated is the part that gets painted.
 */
#include "game/drawer/day/day.hpp"

#include <fmt/format.h>

#include "game/fx/fx.hpp"
#include "lib/assets.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/windowstate/sound.hpp"

namespace game::drawer::day {

using engine::Take;

// The background and the item animations of a shift are all built from this one list, so their
// frames change together and match the durations the state uses.
std::vector<int> shiftFrameLengths() {
  std::vector<int> lengths;
  for (auto d : state::day::InterruptShiftDurations) lengths.push_back(int(d));
  return lengths;
}

engine::Result<Day> NewDay(const state::day::Day& s) {
  Day d;
  d.state = s;
  d.font = util::fontutil::Font();
  engine::Error err;
  util::Animation intro;
  // Evaluation stops at the first load that fails, and err then holds the reason.
  bool ok = Take(util::LoadImage("images/room/header.png"), d.header, err) &&
            Take(util::LoadImage("images/room/background.png"), d.background, err) &&
            Take(util::LoadImage("images/ui/backlog_bg.png"), d.backlogBG, err) &&
            Take(util::LoadImage("images/ui/popup.png"), d.popup, err) &&
            Take(util::LoadImage("images/ui/result.png"), d.resultWindow, err) &&
            Take(util::LoadImage("images/ui/confirm.png"), d.confirmWindow, err) &&
            Take(util::LoadImage("images/room/bubbles/normal.png"), d.normalBubble, err) &&
            Take(util::NewStreamedAnimation("images/effects/preface", 2, true), intro, err) &&
            // Screen-sized frames that show only a band: kept trimmed.
            Take(util::NewTrimmedAnimation("images/room/footer/normal", 2, true), d.normalFooter, err) &&
            Take(util::NewTrimmedAnimation("images/room/footer/opened", 3, true), d.openedFooter, err) &&
            Take(util::NewAnimation("images/night/death/mask", 4, false), d.deathMask, err);
  if (!ok) return engine::Fail(err);
  // Stored in an optional so that updateIntro can release the frames when the intro ends.
  d.introBG = std::move(intro);

  if (auto r = util::LoadImage("images/room/ipod/small/error_normal.png"); r) {
    d.smallpod.errorNormal = std::move(*r);
  } else {
    return engine::Fail(engine::Wrapf(r.error(), "failed to load normal error display"));
  }
  if (auto r = util::LoadImage("images/room/ipod/small/error_highlighted.png"); r) {
    d.smallpod.errorHighlighted = std::move(*r);
  } else {
    return engine::Fail(engine::Wrapf(r.error(), "failed to load highlighted error display"));
  }
  if (auto r = util::NewAnimation("images/room/ipod/small/playing_normal", 45, true); r) {
    d.smallpod.playingNormal = std::move(*r);
  } else {
    return engine::Fail(engine::Wrapf(r.error(), "failed to load playing normal display"));
  }

  ok = Take(util::NewAnimation("images/ui/indicator", 3, true), d.indicator, err) &&
       Take(util::NewIcon("backlog"), d.backlogIcon, err) && Take(util::NewIcon("skip"), d.skipIcon, err) &&
       Take(util::NewIcon("x"), d.xIcon, err) && Take(util::NewIcon("left"), d.leftIcon, err) &&
       Take(util::NewIcon("right"), d.rightIcon, err);
  if (!ok) return engine::Fail(err);

  for (const util::input::GamepadType type : {"x", "ps"}) {
    // Pairs each glyph name with the map it belongs in, so one loop fills all three maps; two
    // gamepad types and three glyphs make six icons.
    const std::pair<const char*, std::map<util::input::GamepadType, util::input::GamepadIcon>*> glyphs[] = {
        {"x", &d.gamepadXIcon}, {"y", &d.gamepadYIcon}, {"rs", &d.gamepadRSIcon}};
    for (const auto& [name, into] : glyphs) {
      auto g = util::input::NewGamepadIcon(type, name);
      if (!g) return engine::Fail(engine::Wrapf(g.error(), "failed to load gamepad {} icon for {}", name, type));
      (*into)[type] = std::move(*g);
    }
  }
  if (!Take(windowdrawer::menudrawer::NewMenu(), d.menu, err)) return engine::Fail(err);

  {
    // Full-screen frames shown for a moment: only the frame on show is kept.
    auto bg = util::NewStreamedFreeAnimation("images/room/shift/bg", shiftFrameLengths(), false);
    if (!bg) return engine::Fail(bg.error());
    // The background shares the map with the items under the key "bg". An item with that ID would
    // not replace it, since emplace keeps an existing entry.
    d.shiftAnimation.emplace("bg", std::move(*bg));
    for (const auto& [id, item] : resource::AllItems()) {
      // Such items get no entry in shiftAnimation, so a lookup by item ID can come up empty.
      if (!item.HasShiftAnimation) continue;
      auto a = util::NewStreamedFreeAnimation("images/room/shift/" + id, shiftFrameLengths(), false);
      if (!a) return engine::Fail(a.error());
      d.shiftAnimation.emplace(id, std::move(*a));
    }
  }
  d.orihaSlideEffect = util::NewSlideEffect({{0, -180, 120}, {0, 0, 10}, {0, 0, 90}, {0, -90, 30}});
  if (!Take(cake::NewCake("open"), d.openCake, err)) return engine::Fail(err);
  // Each option has an animation of its own, so that one can stand at a different frame from the
  // next.
  for (const auto& [option, box] : layout::day::ConfirmOptions()) {
    auto a = util::NewAnimation("images/effects/candidate/gray", 3, true);
    if (!a) return engine::Fail(a.error());
    a->RandomNext(5);
    d.confirmOptionBG.emplace(option, std::move(*a));
  }
  // The swallow sound is chosen by the ID of the state passed in: an ID of 3 would load
  // fx/swallow/swallow_3.ogg.
  ok = Take(util::LoadFXFromOGG("fx/survivor_voice.ogg"), d.survivorVoice, err) &&
       Take(util::LoadFXFromOGG("fx/oriha_voice.ogg"), d.orihaVoice, err) &&
       Take(util::LoadFXFromOGG(fmt::format("fx/swallow/swallow_{}.ogg", s.ID)), d.swallowFX, err) &&
       Take(util::LoadFXFromOGG("fx/squeeze.ogg"), d.squeezeFX, err);
  if (!ok) return engine::Fail(err);
  d.confirmHeadMct = d.confirmSubMct = d.resultMct = d.newMct();
  return d;
}

// ---------------------------------------------------------------- update

engine::Result<void> Day::Update(const state::day::Day& s, const Input& in) {
  // Must come before the lastHovered fields are overwritten, since a hover sound depends on the
  // difference between the two ticks.
  playUIFX(s);
  state = s;
  input = in;
  lastHoveredFooterIcon = state.GetHoveredFooterIcon();
  lastHoveredHeaderNav = state.GetHoveredHeaderNav();
  lastHoveredItem = state.GetHoveredItem();
  lastHoveredSD = state.GetHoveredSD();
  // Placed before the backlog check, so script sounds are still played while the backlog is open.
  playScriptFX();
  // While the backlog is open the scene stands still: no tick, no loading, no menu or confirm
  // update.
  if (state.IsBacklogVisible) return {};

  tick.Advance(1);
  updateIntro();
  if (auto r = updateHeader(); !r) return r;
  // Items and survivors may appear at any tick, so their pictures are fetched here; Draw is const
  // and cannot add them to the maps.
  if (auto r = updateInventory(); !r) return r;
  if (auto r = loadSDs(); !r) return r;
  if (auto r = updateCharacters(); !r) return r;

  if (state.InterruptTick.GetState() != "shift") {
    // The frames a shift showed are not kept for the next one.
    for (auto& [key, anim] : shiftAnimation) anim.DropPictures();
  }
  // A shift takes precedence over the open scene, and that over the room. Draw tests in the same
  // order, and the two have to be changed together.
  if (state.InterruptTick.GetState() == "shift") {
    updateShift();
  } else if (state.IsOpen) {
    if (auto r = updateOpen(); !r) return engine::Fail(engine::Wrapf(r.error(), "error updating open"));
  } else {
    updateBackground();
  }
  // From here on the updates run whichever of the three views is active.
  updateFooter();
  if (auto r = updateResult(); !r) return engine::Fail(engine::Wrapf(r.error(), "error updating result"));
  if (auto r = updateConfirm(); !r) return engine::Fail(engine::Wrapf(r.error(), "error updating confirm"));
  if (auto r = updateCutIn(); !r) return engine::Fail(engine::Wrapf(r.error(), "error updating cutin"));
  if (auto r = menu.Update(state.MenuWindow); !r) return engine::Fail(engine::Wrapf(r.error(), "error updating menu"));

  if (state.ExitConfirm) {
    // The dialog is built from its ID on the first tick it is wanted and kept while ExitConfirm is
    // set. The reset below makes the next one start afresh.
    if (!exitConfirm) {
      auto c = windowdrawer::confirmdrawer::NewConfirm(state.ExitConfirm->ID);
      if (!c) return engine::Fail(engine::Wrapf(c.error(), "error creating exit confirm"));
      exitConfirm = std::move(*c);
    }
    exitConfirm->Update(*state.ExitConfirm);
  } else {
    exitConfirm.reset();
  }
  return {};
}

void Day::playUIFX(const state::day::Day& next) const {
  // Hover sounds are muted behind the backlog, a menu or the exit dialog. Update still records
  // what is hovered, so closing one of them does not sound for an element that was already
  // recorded.
  if (next.IsBacklogVisible || !next.MenuWindow.Mode.empty() || next.ExitConfirm) return;
  const std::pair<std::string, const std::string*> hovered[] = {
      {next.GetHoveredFooterIcon(), &lastHoveredFooterIcon},
      {next.GetHoveredHeaderNav(), &lastHoveredHeaderNav},
      {next.GetHoveredItem(), &lastHoveredItem},
      {next.GetHoveredSD(), &lastHoveredSD},
  };
  for (const auto& [now, before] : hovered) {
    // Each of the four areas is judged separately. Moving from one item to another sounds, while
    // leaving an item for empty space does not.
    if (!now.empty() && now != *before) windowstate::Play(fx::Hover);
  }
}

void Day::playScriptFX() const {
  const std::string& name = state.FXTick.GetState();
  // The sound waits for tick 25 of the effect and plays once. Names not listed here stay silent,
  // and both squeeze names share one sound.
  state.FXTick.Once(25, [&] {
    if (name == "swallow") {
      windowstate::Play(swallowFX);
    } else if (name == "squeeze" || name == "squeeze_dorud") {
      windowstate::Play(squeezeFX);
    }
  });
}

void Day::updateIntro() {
  if (state.IsIntro) {
    if (introBG) introBG->Update(1);
  } else {
    // Releases the frames after the intro; the check above allows for the empty optional.
    introBG.reset();
  }
}

engine::Result<void> Day::updateInventory() {
  for (const auto& item : state.Inventory) {
    // Skips absent items and those already loaded, so each picture pair is read once, when the
    // item first turns up.
    if (!item.IsPresent || itemMap.count(item.ID)) continue;
    auto normal = util::LoadImage(fmt::format("images/room/items/{}_normal.png", item.ID));
    if (!normal) return engine::Fail(normal.error());
    auto selected = util::LoadImage(fmt::format("images/room/items/{}_selected.png", item.ID));
    if (!selected) return engine::Fail(selected.error());
    // Added only when both pictures are loaded, so an entry is never half filled; after a failure
    // the next update tries again.
    itemMap.emplace(item.ID, itemImage{std::move(*normal), std::move(*selected)});
  }
  return {};
}

engine::Result<void> Day::loadSDs() {
  for (const auto& s : state.Survivors) {
    // The player's own character gets no picture here.
    if (!s.IsPresent || s.ID == state.PlayerCharacter) continue;
    // Keyed by ID and variant together, so a survivor who changes variant gets new pictures while
    // the old ones stay cached.
    sdKey key{s.ID, s.Variant};
    if (sdMap.count(key)) continue;
    // The variant is appended only when there is one: ID "a" with variant "b" reads
    // a-b_normal.png, without a variant a_normal.png.
    const std::string name = s.Variant.empty() ? s.ID : s.ID + "-" + s.Variant;
    auto normal = util::LoadImage(fmt::format("images/room/sd/{}_normal.png", name));
    if (!normal) return engine::Fail(normal.error());
    auto selected = util::LoadImage(fmt::format("images/room/sd/{}_selected.png", name));
    if (!selected) return engine::Fail(selected.error());
    sdMap.emplace(std::move(key), sdImage{std::move(*normal), std::move(*selected)});
  }
  return {};
}

engine::Result<face> Day::newFace(const resource::FaceID& id) const {
  const std::string pattern = fmt::format("images/faces/{}/*.png", id);
  // The order of the returned files decides their role, because the frames are picked by position
  // and not by name.
  auto files = lib::Glob(lib::FsPath(pattern));
  // Kept apart from the check below so that a missing folder and one with only one or two pictures
  // give different messages.
  if (files.empty()) return engine::Fail(engine::Error(fmt::format("directory or file not found: {}", pattern)));
  // Two normal frames, then the blink; a folder of fewer is a broken tree.
  if (files.size() < 3) return engine::Fail(engine::Error(fmt::format("too few face pictures: {}", pattern)));
  face f;
  auto normal = util::LoadAnimationWithNames({files[0], files[1]}, 8, true);
  if (!normal) return engine::Fail(engine::Error(fmt::format("failed to load face(normal): {}", normal.error().Message())));
  // All files from the third on form the blink, which does not loop: with five files, two are
  // normal and three are blink.
  auto blink = util::LoadAnimationWithNames(std::vector<std::string>(files.begin() + 2, files.end()), 8, false);
  if (!blink) return engine::Fail(engine::Error(fmt::format("failed to load face(blink): {}", blink.error().Message())));
  f.normal = std::move(*normal);
  f.blink = std::move(*blink);
  // Gives the face a picture to show before its first update.
  f.current = f.normal.Frames.front().Image;
  return f;
}

// ---------------------------------------------------------------- draw

void Day::Draw(engine::Image& screen) const {
  if (state.IsIntro) {
    drawIntro(screen);
    return;
  }
  // The shift and the open scene return early, so the fade, the menu and the exit dialog at the
  // end belong to the room view.
  if (state.InterruptTick.GetState() == "shift") {
    drawShift(screen);
    drawFooter(screen);
    return;
  }
  if (state.IsOpen) {
    drawOpen(screen);
    drawFooter(screen);
    if (state.IsBacklogVisible) drawBacklog(screen);
    return;
  }
  // Painted back to front, so each later call covers the earlier ones and the order decides what
  // ends up on top.
  drawBackground(screen);
  drawCharacters(screen);
  drawCutIn(screen);
  drawHeader(screen);
  drawFooter(screen);
  drawResult(screen);
  drawConfirm(screen);
  drawInterrupt(screen);
  if (state.IsBacklogVisible) drawBacklog(screen);
  // The fade covers the room and the backlog, but the menu and exit dialog are painted after it
  // and stay visible.
  if (state.FadeTick.GetState() == "out") {
    util::DrawFadeOut(screen, state.FadeTick, int(state::day::FADE_OUT_DURATION), 3);
  }
  menu.Draw(screen);
  if (exitConfirm) exitConfirm->Draw(screen);
}

}  // namespace game::drawer::day
