/*
 * Draws the midnight scene, in which a room picture surrounds a phone with its own display, and
 * plays the sounds that go with it. NewMidnight loads the fixed images; Update copies the state,
 * advances the animations and loads pictures of objects and poses when they first appear, because
 * it can report a failure and the const Draw cannot. Draw then paints back to front from that
 * copy: room, phone, display, footer, navs, fade and windows. Room layers are full pictures in
 * night units, while display parts are placed in phone units. During the fade-out the phone and
 * everything above it are left out.
 */
#include "game/drawer/midnight/midnight.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/layout/midnight/midnight.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace game::drawer::midnight {

namespace {

using constant::pixel::CellphonePixelf;
namespace sm = state::midnight;

constexpr engine::Color BLACK{0, 0, 0, 255};
constexpr engine::Color WHITE{255, 255, 255, 255};
constexpr engine::Color NAV_GREY{128, 128, 128, 255};
// Label colour of a menu mode that is not allowed.
constexpr engine::Color modeLabelColor{150, 150, 150, 255};
constexpr int FADE_IN_DURATION = 30;
constexpr int FADE_IN_GRAIN = 3;

// Indexed by civil weekday with Sunday as 0; the names are also the file names of the weekday
// images.
const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Converts phone units to screen pixels, for offsets applied after the phone's own transform.
double Px(double units) { return CellphonePixelf(units).ToFloat64(); }

void DrawNight(engine::Image& screen, const engine::Image& img) {
  if (img.Valid()) screen.DrawImage(img, constant::pixel::NightOption());
}

// The offset is added after the phone transform, so it is converted by Px first; the image itself
// is already scaled by then.
void DrawPhoneLayer(engine::Image& screen, const engine::Image& img, double x = 0, double y = 0) {
  if (!img.Valid()) return;
  auto opts = constant::pixel::CellphoneOption();
  opts.geom.Translate(Px(x), Px(y));
  screen.DrawImage(img, opts);
}

// A trimmed layer at its place.
void DrawPhoneLayer(engine::Image& screen, const util::Frame& layer) {
  // A trimmed frame may have no image, in which case there is nothing to place. The trim offset
  // goes in before the phone transform and is therefore scaled with the image, unlike the x and y
  // of the other overload.
  if (!layer.Image.Valid()) return;
  engine::DrawImageOptions opts;
  opts.geom.Translate(layer.OffsetX, layer.OffsetY);
  opts.geom.Concat(constant::pixel::CellphoneOption().geom);
  screen.DrawImage(layer.Image, opts);
}

// Places text in phone units, with h and v saying which part of the text sits on (x, y).
void Text(engine::Image& screen, const engine::Face& face, const std::string& text, int layout, double x, double y,
          engine::Align h, engine::Align v, engine::Color color) {
  if (text.empty()) return;
  auto opts = util::fontutil::Option(layout);
  opts.primary = h;
  opts.secondary = v;
  opts.geom.Translate(Px(x), Px(y));
  opts.color.ScaleWithColor(color);
  engine::DrawText(screen, text, face, opts);
}

// Gives the file stem of an object: ID handmirror with Variant atonement becomes
// "handmirror_atonement", and an empty Variant leaves the ID alone.
std::string ObjectName(const savedata::ObjectMapKey& key) {
  return key.Variant.empty() ? key.ID : key.ID + "_" + key.Variant;
}

// Picks the grid cell with CursorY as the row and CursorX as the column. Clamping keeps a cursor
// outside 0 to 2 from reading past the grid. The reference points into MenuGrid, not into the
// level.
const sm::Mode& SelectedMode(const sm::Level& home) {
  const int i = std::clamp(home.CursorY, 0, 2), j = std::clamp(home.CursorX, 0, 2);
  return sm::MenuGrid[i][j];
}

}  // namespace

Thumb ScrollThumb(int total, int shown, int offset) {
  // With nothing to show the whole track is the thumb (0/0 has no value).
  if (total <= 0) return Thumb{0, 142};
  double top = double(offset) / total;
  if (top < 0) top = 0;
  double bottom = double(offset + shown) / total;
  if (bottom > 1) bottom = 1;
  return Thumb{int(top * 142), int(bottom * 142)};
}

// Puts the button's sign before the label, so position 1 gives "(A) label", or "(×) label" when
// the type is "ps". The label comes back unchanged without a gamepad, with an empty label or type,
// or for a position past the three known buttons.
std::string addGamepadButtonToFooterLabel(bool usingGamepad, const std::string& gamepadType, int position,
                                          const std::string& label) {
  if (!usingGamepad || label.empty() || gamepadType.empty() || position < 0 || position > 2) return label;
  static const char* const x[3] = {"X", "A", "B"};
  static const char* const ps[3] = {"□", "×", "◯"};
  return fmt::format("({}) {}", gamepadType == "ps" ? ps[position] : x[position], label);
}

// Loads the display's fixed layers and the letter images for the clock. It stops at the first
// failure, leaving the images loaded so far in place.
engine::Result<void> displayAssets::load(const std::string& weekday) {
  const std::string dir = "images/midnight/display/";
  // Pairs each member with its file, so one loop loads them all with the same error handling.
  struct {
    engine::Image* img;
    const char* name;
  } files[] = {{&battery, "battery.png"},
               {&bg, "bg.png"},
               {&header, "header.png"},
               {&footer, "footer.png"},
               {&scrollBarUpIcon, "scrollbar_up.png"},
               {&scrollBarDownIcon, "scrollbar_down.png"},
               {&scrollBarTrack, "scrollbar_track.png"},
               {&overlay, "overlay.png"},
               {&rodovBackground, "rodov_bg.png"},
               {&rodovHeader, "rodov_header.png"},
               {&rodovDecoration, "rodov_decoration.png"}};
  for (auto& f : files) {
    auto img = util::LoadImage(dir + f.name);
    if (!img) return engine::Fail(img.error());
    *f.img = *img;
  }
  // Pairs the key that drawClock looks up with a file name. The colon and slash are spelled out
  // because they cannot serve in file names everywhere, and today's weekday image gets the fixed
  // key "weekday" so the drawing code need not know the day.
  std::vector<std::pair<std::string, std::string>> letterFiles;
  for (int d = 0; d < 10; d++) letterFiles.emplace_back(std::to_string(d), std::to_string(d));
  letterFiles.emplace_back(":", "colon");
  letterFiles.emplace_back("/", "slash");
  letterFiles.emplace_back("weekday", weekday);
  for (const auto& [key, name] : letterFiles) {
    auto img = util::LoadImage(dir + "letters/" + name + ".png");
    if (!img) return engine::Fail(img.error());
    letters[key] = *img;
  }
  return {};
}

// Builds a drawer for one day; `id` names the calendar image and also, read as a number, sets the
// clock. The first asset that fails to load ends the build with its error.
engine::Result<Midnight> NewMidnight(const std::string& id) {
  Midnight m;
  auto image = [](engine::Image* out, const std::string& path) -> engine::Result<void> {
    auto img = util::LoadImage(path);
    if (!img) return engine::Fail(img.error());
    *out = *img;
    return {};
  };
  // Loads a whole animation up front, for the loops that stay on screen.
  auto anim = [](util::Animation* out, const std::string& folder, int tpf, bool loop) -> engine::Result<void> {
    auto a = util::NewAnimation(folder, tpf, loop);
    if (!a) return engine::Fail(a.error());
    *out = std::move(*a);
    return {};
  };
  // Runs of frames played once, or only for the selected icon: holding the
  // frame on show is enough.
  auto streamed = [](util::Animation* out, const std::string& folder, int tpf, bool loop) -> engine::Result<void> {
    auto a = util::NewStreamedAnimation(folder, tpf, loop);
    if (!a) return engine::Fail(a.error());
    *out = std::move(*a);
    return {};
  };
  if (auto r = image(&m.background, "images/midnight/bg/background.png"); !r) return engine::Fail(r.error());
  if (auto r = image(&m.calendar, "images/midnight/calendar/calendar_" + id + ".png"); !r) return engine::Fail(r.error());
  if (auto r = image(&m.phone, "images/midnight/bg/phone.png"); !r) return engine::Fail(r.error());
  // These keys are the light names that drawPhone chooses from; a name without an entry would draw
  // no light.
  for (const char* mode : {"default", "rovezo", "rodov"}) {
    util::Animation a;
    if (auto r = anim(&a, std::string("images/midnight/light/") + mode, 30, true); !r) return engine::Fail(r.error());
    m.lightMap[mode] = std::move(a);
  }
  if (auto r = streamed(&m.zadStop, "images/midnight/zad/stop", 3, false); !r) return engine::Fail(r.error());
  if (auto r = anim(&m.zadSleepMark, "images/midnight/zad/sleep_mark", 10, true); !r) return engine::Fail(r.error());
  if (auto r = streamed(&m.atonementHandmirrorStop, "images/midnight/objects/mirror_atonement/stop", 3, false); !r) {
    return engine::Fail(r.error());
  }
  if (auto r = streamed(&m.atonementHandmirrorOutro, "images/midnight/objects/mirror_atonement/outro", 30, false); !r) {
    return engine::Fail(r.error());
  }
  auto menu = windowdrawer::menudrawer::NewMenu();
  if (!menu) return engine::Fail(menu.error());
  m.menu = std::move(*menu);
  // Loaded here because updateFX plays it through fxMap's operator[] without a load step of its
  // own; without this entry it would get a default-made effect.
  auto stop = util::LoadFXFromOGG("fx/midnight_stop.ogg");
  if (!stop) return engine::Fail(stop.error());
  m.fxMap["midnight_stop"] = std::move(*stop);
  // Loads a badge, a cursor and an icon for each of the grid's modes, so each one needs all three
  // assets.
  for (const auto& row : sm::MenuGrid) {
    for (const auto& mode : row) {
      rootIcon icon;
      auto badge = util::LoadTrimmedImage("images/midnight/root/badges/" + mode + ".png");
      if (!badge) return engine::Fail(badge.error());
      icon.badge = std::move(*badge);
      auto cursor = util::LoadTrimmedImage("images/midnight/root/cursors/" + mode + ".png");
      if (!cursor) return engine::Fail(cursor.error());
      icon.cursor = std::move(*cursor);
      auto played = util::NewStreamedAnimation("images/midnight/root/icons/" + mode, 6, false, true);
      if (!played) return engine::Fail(played.error());
      icon.icon = std::move(*played);
      m.rootIconMap[mode] = std::move(icon);
    }
  }
  if (auto r = streamed(&m.outro, "images/midnight/outro", 30, false); !r) return engine::Fail(r.error());
  m.font = util::fontutil::Font();
  if (auto r = m.initRovezo(); !r) return engine::Fail(r.error());
  int day = 0;
  // std::stoi throws on text that is not a number or is out of range, and the day then falls back
  // to 0. The calendar above uses the raw id and is not affected.
  try {
    day = std::stoi(id);
  } catch (...) {
    day = 0;
  }
  // Set from a fresh tick when the drawer is built; drawClock shows this time, and the weekday
  // image is chosen from it too.
  m.time = resource::Time(day, "midnight", tick::Tick{});
  const int weekday = util::ToCivil(m.time).Weekday;
  // The clamp keeps the index inside the seven names.
  if (auto r = m.assets.load(kWeekdays[std::clamp(weekday, 0, 6)]); !r) return engine::Fail(r.error());
  return m;
}

// Takes this tick's state and brings the drawer in line with it. The helpers read the member
// `state`, so the copy must come before they run; a failure returns at once and skips the steps
// after it.
engine::Result<void> Midnight::Update(const sm::Midnight& s) {
  // Compared before lastHoveredNav is overwritten, so the sound marks a move onto a nav item.
  // Leaving for NAV_NONE is silent, and coming back sounds again.
  if (s.HoveredNav != lastHoveredNav && s.HoveredNav != sm::NAV_NONE) fx::Hover.Play();
  state = s;
  lastHoveredNav = state.HoveredNav;
  if (state.ExitConfirm) {
    // The confirm drawer is built on the first update that has a dialog and dropped when the
    // dialog goes, so a later one starts from a new drawer.
    if (!exitConfirm) {
      auto c = windowdrawer::confirmdrawer::NewConfirm(state.ExitConfirm->ID);
      if (!c) return engine::Fail(c.error());
      exitConfirm = std::move(*c);
    }
    exitConfirm->Update(*state.ExitConfirm);
  } else {
    exitConfirm.reset();
  }
  if (isFadingOut()) updateOutro();
  if (auto r = updateBackground(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update background"));
  if (auto r = updateZad(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update zad"));
  if (auto r = updateAtonementHandmirror(); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to update handmirror"));
  }
  if (auto r = updateFX(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update fx"));
  // Only the display on show is updated; the icons or the rovezo drawer rest while another mode is
  // open.
  const auto& mode = state.currentLevel().Mode;
  if (mode == sm::ModeMenu) {
    updateRoot();
  } else if (mode == sm::ModeRovezo) {
    if (auto r = updateRovezo(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update rovezodrawer"));
  }
  if (auto r = menu->Update(state.MenuWindow); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to update menudrawer"));
  }
  return {};
}

void Midnight::updateOutro() { outro.Update(1); }

// Advances all the lights, not just the visible one, so a change of mode does not restart the
// flicker.
void Midnight::updateLight() {
  for (auto& [mode, a] : lightMap) a.Update(1);
}

// Loads the two pictures of an object when it first becomes visible. An entry is stored only after
// both have loaded, so drawBackground does not meet a half-filled one, and a failed object is
// tried again on the next update.
engine::Result<void> Midnight::updateBackground() {
  updateLight();
  for (const auto& key : state.VisibleObjects()) {
    if (objectMap.count(key)) continue;  // kept once loaded
    const std::string base = "images/midnight/objects/" + ObjectName(key);
    object o;
    auto normal = util::LoadImage(base + "_normal.png");
    if (!normal) return engine::Fail(normal.error());
    auto selected = util::LoadImage(base + "_selected.png");
    if (!selected) return engine::Fail(selected.error());
    o.normal = *normal;
    o.selected = *selected;
    objectMap[key] = o;
  }
  return {};
}

// Advances the stop animation while the action is ZadStop; for other actions it makes sure that
// the still picture of that name is loaded.
engine::Result<void> Midnight::updateZad() {
  const std::string& name = state.ZadAction.GetState();
  if (name == sm::ZadStop) {
    zadStop.Update(1);
    return {};
  }
  if (name == sm::ZadSleep) zadSleepMark.Update(1);
  // Reset on each update outside ZadStop, so the one-shot run is ready for the next stop.
  zadStop.Init();
  if (!zadMap.count(name)) {
    auto img = util::LoadImage("images/midnight/zad/zad_" + name + ".png");
    if (!img) return engine::Fail(engine::Wrapf(img.error(), "failed to load zad image"));
    zadMap[name] = *img;
  }
  return {};
}

// Both ID and Variant must match, so a handmirror of another variant does not count.
bool Midnight::hasAtonementMirror() const {
  const auto keys = state.VisibleObjects();
  return std::find(keys.begin(), keys.end(), savedata::ObjectMapKey{"handmirror", "atonement"}) != keys.end();
}

// Keeps the mirror's picture in step with zad: it has its own stop run and one still per action
// name, loaded on first use. It also has a run for the fade-out. Without the atonement mirror in
// view nothing is loaded or advanced.
engine::Result<void> Midnight::updateAtonementHandmirror() {
  if (!hasAtonementMirror()) return {};
  if (isFadingOut()) {
    atonementHandmirrorOutro.Update(1);
    return {};
  }
  const std::string& name = state.ZadAction.GetState();
  if (name == sm::ZadStop) {
    atonementHandmirrorStop.Update(1);
    return {};
  }
  atonementHandmirrorStop.Init();
  if (!atonementHandmirrorMap.count(name)) {
    auto img = util::LoadImage("images/midnight/objects/mirror_atonement/default/zad_" + name + ".png");
    if (!img) return engine::Fail(engine::Wrapf(img.error(), "failed to load handmirror atonement image"));
    atonementHandmirrorMap[name] = *img;
  }
  return {};
}

engine::Result<void> Midnight::updateFX() {
  // The callback cannot return an error from updateFX itself, so it leaves the failure here for
  // the check after Once.
  engine::Result<void> result;
  const std::string& name = state.FXTick.GetState();
  state.FXTick.Once(1, [&] {
    if (name.empty()) return;
    auto it = fxMap.find(name);
    if (it == fxMap.end()) {
      // An effect is read from disk the first time its name comes up and then kept in fxMap for
      // later plays.
      auto loaded = util::LoadFXFromOGG("fx/" + name + ".ogg");
      if (!loaded) {
        result = engine::Fail(engine::Wrapf(loaded.error(), "failed to load fx"));
        return;
      }
      it = fxMap.emplace(name, std::move(*loaded)).first;
    }
    it->second.Play();
  });
  if (!result) return result;
  // Entering ZadStop mutes the music and plays the stop sound once, though the action may last for
  // many updates.
  state.ZadAction.Once(1, [&] {
    if (state.ZadAction.GetState() != sm::ZadStop) return;
    resource::CurrentMusicPlayer.Mute(70);
    fxMap["midnight_stop"].Play();
  });
  return {};
}

// Plays the icon under the cursor and resets the others, so an icon starts over when the cursor
// returns to it.
void Midnight::updateRoot() {
  const sm::Mode& selected = SelectedMode(state.currentLevel());
  for (auto& [mode, icon] : rootIconMap) {
    if (mode == selected) {
      icon.icon.Update(1);
    } else {
      icon.icon.Init();
    }
  }
}

// The order of the calls is the stacking order, so moving one changes what covers what.
void Midnight::Draw(engine::Image& screen) const {
  // An empty hierarchy has no current level for the code below to read.
  if (state.Hierarchy.empty()) return;
  drawBackground(screen);
  drawAtonementHandmirror(screen);
  // The outro replaces the phone and all that follows, so the navs, the fade-in and the windows
  // are not drawn either.
  if (isFadingOut()) {
    drawOutro(screen);
    return;
  }
  drawPhone(screen);
  drawZad(screen);
  const sm::Level& top = state.currentLevel();
  // The rodov frame needs an open page as well as the theme; a rodov level without one gets the
  // ordinary background and header.
  if (top.Page && sm::ThemeOf(top.Mode) == "rodov") {
    DrawPhoneLayer(screen, assets.rodovBackground);
    DrawPhoneLayer(screen, assets.rodovHeader);
  } else {
    DrawPhoneLayer(screen, assets.bg);
    DrawPhoneLayer(screen, assets.header);
  }
  DrawPhoneLayer(screen, assets.battery);
  DrawPhoneLayer(screen, assets.footer);
  drawClock(screen);
  if (top.Mode == sm::ModeMenu) {
    drawRoot(screen);
  } else if (top.Mode == sm::ModeRodov) {
    drawNormalDisplay(screen);
    DrawPhoneLayer(screen, assets.rodovDecoration);
  } else if (top.Mode == sm::ModeRovezo) {
    drawRovezo(screen);
  } else {
    drawNormalDisplay(screen);
  }
  drawFooter(screen);
  DrawPhoneLayer(screen, assets.overlay);
  // Drawn after the display's overlay so that this picture covers the phone; the other poses go in
  // earlier through drawZad and stay behind the display.
  if (state.ShouldZadStop() && !zadStop.Frames.empty()) DrawNight(screen, zadStop.Current().Image);
  drawNavs(screen);
  // The fade covers the scene and the navs, while the menu and the exit dialog come later and stay
  // at full brightness.
  drawFade(screen);
  if (menu) menu->Draw(screen);
  if (exitConfirm) exitConfirm->Draw(screen);
}

void Midnight::drawBackground(engine::Image& screen) const {
  DrawNight(screen, background);
  DrawNight(screen, calendar);
  auto keys = state.VisibleObjects();
  // Lower Order is drawn first and ends up behind. The stable sort keeps objects of equal Order in
  // their given sequence, so they do not swap places between frames.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return resource::GetObject(a.ID).Order < resource::GetObject(b.ID).Order;
  });
  const std::string selected = state.SelectedObject();
  for (const auto& key : keys) {
    // The atonement mirror is left to drawAtonementHandmirror unless it is selected. That method
    // tests the opposite condition, so the mirror is drawn in one place and not twice.
    if (key == savedata::ObjectMapKey{"handmirror", "atonement"} && selected != "handmirror") continue;
    auto it = objectMap.find(key);
    if (it == objectMap.end()) continue;
    DrawNight(screen, key.ID == selected ? it->second.selected : it->second.normal);
  }
}

void Midnight::drawAtonementHandmirror(engine::Image& screen) const {
  if (!hasAtonementMirror() || state.SelectedObject() == "handmirror") return;
  const std::string& name = state.ZadAction.GetState();
  if (name == sm::ZadStop) {
    if (!atonementHandmirrorStop.Frames.empty()) DrawNight(screen, atonementHandmirrorStop.Current().Image);
  } else if (isFadingOut()) {
    if (!atonementHandmirrorOutro.Frames.empty()) DrawNight(screen, atonementHandmirrorOutro.Current().Image);
  } else if (auto it = atonementHandmirrorMap.find(name); it != atonementHandmirrorMap.end()) {
    DrawNight(screen, it->second);
  }
}

void Midnight::drawOutro(engine::Image& screen) const {
  if (!outro.Frames.empty()) DrawNight(screen, outro.Current().Image);
}

void Midnight::drawPhone(engine::Image& screen) const {
  DrawNight(screen, phone);
  const auto& mode = state.currentLevel().Mode;
  // Modes other than rodov and rovezo share the default light.
  const lightMode light = mode == sm::ModeRodov ? "rodov" : mode == sm::ModeRovezo ? "rovezo" : "default";
  auto it = lightMap.find(light);
  if (it != lightMap.end() && !it->second.Frames.empty()) DrawNight(screen, it->second.Current().Image);
}

void Midnight::drawZad(engine::Image& screen) const {
  const std::string& name = state.ZadAction.GetState();
  // The stop picture is drawn later by Draw, above the display.
  if (name == sm::ZadStop) return;
  if (auto it = zadMap.find(name); it != zadMap.end()) DrawNight(screen, it->second);
  if (name == sm::ZadSleep && !zadSleepMark.Frames.empty()) DrawNight(screen, zadSleepMark.Current().Image);
}

// Draws the time, date and weekday from letter images. Two-digit padding makes both strings five
// characters long, which the loops below rely on: 7:05 becomes "07:05".
void Midnight::drawClock(engine::Image& screen) const {
  const auto c = util::ToCivil(time);
  const std::string clock = fmt::format("{:02}:{:02}", c.Hour, c.Minute);
  const std::string date = fmt::format("{:02}/{:02}", c.Month, c.Day);
  auto letter = [&](char ch, double x, double y) {
    auto it = assets.letters.find(std::string(1, ch));
    if (it != assets.letters.end()) DrawPhoneLayer(screen, it->second, x, y);
  };
  // Letters stand 5 units apart, but those after the colon move 1 to the left, giving x = 371,
  // 376, 381, 385 and 390.
  for (int i = 0; i < 5; i++) letter(clock[std::size_t(i)], 371 + 5 * i - (i >= 3 ? 1 : 0), 36);
  for (int i = 0; i < 5; i++) letter(date[std::size_t(i)], 301 + 5 * i, 36);
  if (auto it = assets.letters.find("weekday"); it != assets.letters.end()) DrawPhoneLayer(screen, it->second, 326, 41);
}

// Columns are 47 units apart and rows 48, so the labels centre on x 272, 319 and 366 and y 110,
// 158 and 206. In each cell the cursor lies under the icon and the badge over it.
void Midnight::drawRoot(engine::Image& screen) const {
  const sm::Mode& selected = SelectedMode(state.currentLevel());
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      const sm::Mode& mode = sm::MenuGrid[i][j];
      auto icon = rootIconMap.find(mode);
      if (icon == rootIconMap.end()) continue;
      if (mode == selected) DrawPhoneLayer(screen, icon->second.cursor);
      if (!icon->second.icon.Frames.empty()) DrawPhoneLayer(screen, icon->second.icon.Current());
      auto info = state.ModeInfoMap.find(mode);
      // A mode with no entry in ModeInfoMap counts as not allowed: its label is grey and it has no
      // badge.
      const bool allowed = info != state.ModeInfoMap.end() && info->second.IsAllowed;
      if (info != state.ModeInfoMap.end() && info->second.HasBadge) DrawPhoneLayer(screen, icon->second.badge);
      Text(screen, font, util::GetLocalizedText("cellphone", "menu_" + mode), util::fontutil::LAYOUT_SMALL,
           272 + 47 * j, 110 + 48 * i, engine::Align::Center, engine::Align::Center, allowed ? BLACK : modeLabelColor);
    }
  }
}

// Both labels are aligned by their right edge, so a longer translation grows to the left and stays
// on the screen's right side.
void Midnight::drawNavs(engine::Image& screen) const {
  Text(screen, font, util::GetLocalizedText("nav", "settings"), util::fontutil::LAYOUT_SMALL, 610, 6,
       engine::Align::End, engine::Align::Start, state.HoveredNav == layout::midnight::NAV_SETTINGS ? WHITE : NAV_GREY);
  Text(screen, font, util::GetLocalizedText("nav", "quit"), util::fontutil::LAYOUT_SMALL, 634, 6, engine::Align::End,
       engine::Align::Start, state.HoveredNav == layout::midnight::NAV_QUIT ? WHITE : NAV_GREY);
}

void Midnight::drawFade(engine::Image& screen) const {
  // Draws nothing unless the state is "in" and fewer than 30 ticks have passed, so the fade
  // disappears by itself.
  if (state.FadeTick.GetState() != "in" || state.FadeTick.Elapsed() >= FADE_IN_DURATION) return;
  util::DrawFadeIn(screen, state.FadeTick, FADE_IN_DURATION, FADE_IN_GRAIN);
}

void Midnight::drawNormalDisplay(engine::Image& screen) const {
  const sm::Level& top = state.currentLevel();
  // A level without a page gets no title, scrollbar or text.
  if (!top.Page) return;
  DrawPhoneLayer(screen, assets.scrollBarTrack);
  const int total = top.Page->TotalLineCount(), shown = top.Page->DisplayedLineCount();
  // The edges are relative to the track's top at y = 70. A thumb of 35 to 71 is filled from y 105
  // with a height of 36, and its border lines lie at 105 and 141.
  const Thumb t = ScrollThumb(total, shown, top.ScrollOffset);
  screen.FillRect(float(Px(390)), float(Px(70 + t.Top)), float(Px(3)), float(Px(t.Bottom - t.Top)),
                  engine::Color{204, 222, 235, 255});
  screen.DrawLine(float(Px(390)), float(Px(70 + t.Top)), float(Px(393)), float(Px(70 + t.Top)), float(Px(1)), BLACK);
  screen.DrawLine(float(Px(390)), float(Px(70 + t.Bottom)), float(Px(393)), float(Px(70 + t.Bottom)), float(Px(1)),
                  BLACK);
  Text(screen, font, top.Title, util::fontutil::LAYOUT_NORMAL, 249, 56, engine::Align::Start, engine::Align::Center,
       BLACK);
  top.Page->Draw(screen, layout::midnight::page::Input{top.ScrollOffset, top.CursorY});
  // The arrows tell whether lines are hidden above or below. With 40 lines and 10 shown, offset 0
  // gives only the down arrow, and offset 30 only the up arrow, since 30 + 10 is not below 40.
  if (top.ScrollOffset > 0) DrawPhoneLayer(screen, assets.scrollBarUpIcon);
  if (top.ScrollOffset + shown < total) DrawPhoneLayer(screen, assets.scrollBarDownIcon);
}

void Midnight::drawFooter(engine::Image& screen) const {
  const sm::Level& top = state.currentLevel();
  // Stops at the shorter of the two lists, so extra footers without a box are not drawn. The index
  // is also the button position, which ties each label to its gamepad sign.
  for (std::size_t i = 0; i < top.Footers.size() && i < layout::midnight::FooterButtons.size(); i++) {
    const auto label = addGamepadButtonToFooterLabel(util::input::UsingGamepad(), util::input::CurrentGamepadType(),
                                                     int(i), top.Footers[i].Label);
    const auto& box = layout::midnight::FooterButtons[i];
    Text(screen, font, label, util::fontutil::LAYOUT_SMALL, box.Cx(), box.Cy(), engine::Align::Center,
         engine::Align::Center, BLACK);
  }
}

}  // namespace game::drawer::midnight
