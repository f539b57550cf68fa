/*
 * Draws the open menu from a copy of its state and plays a sound when the hovered thing changes.
 * Update compares the new state with the remembered hover values, stores both, loads the panel
 * pictures on opening, releases them on closing, and makes or drops the question's drawer. Draw
 * paints from back to front: dimmed screen, panel, slot list or settings page, question. Slot,
 * page and row numbers from the hover calls count from 1 with 0 for none, while CurrentPage and
 * the arrays count from 0.
 */
#include "game/windowdrawer/menudrawer/menudrawer.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/windowstate/sound.hpp"
#include "game/layout/day/day.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"
#include "game/util/timefmt.hpp"
#include "game/windowdrawer/draw.hpp"
#include "game/windowstate/pointer.hpp"
#include "lib/assets.hpp"

namespace game::windowdrawer::menudrawer {

namespace day = layout::day;
namespace menustate = windowstate::menustate;
namespace pixel = constant::pixel;
namespace input = util::input;
using engine::Align;
using pixel::DayPixel;

namespace {
constexpr engine::Color kBlack{0, 0, 0, 255};
constexpr engine::Color kOtherOption{100, 100, 100, 255};
constexpr engine::Color kUnknownSurvivor{90, 90, 90, 255};
constexpr const char* kSavedAtLayout = "2006/01/02 15:04:05";
constexpr const char* kNoSavedAt = "----/--/-- --:--:--";

engine::Result<engine::Image> Load(const std::string& path) { return util::LoadImage(path); }

// Panel-sized pictures cover the menu box exactly.
void DrawPanel(engine::Image& screen, const engine::Image& img) {
  auto opts = pixel::DayOption();
  opts.geom.Translate(DayPixel(menustate::MENU_LEFT_X).ToFloat64(), DayPixel(menustate::MENU_TOP_Y).ToFloat64());
  screen.DrawImage(img, opts);
}

void DrawAt(engine::Image& screen, const engine::Image& img, const day::Box& box) {
  auto opts = pixel::DayOption();
  opts.geom.Translate(box.Left.ToFloat64(), box.Top.ToFloat64());
  screen.DrawImage(img, opts);
}

void DrawText(engine::Image& screen, std::string_view text, const engine::Face& face, std::int64_t x, std::int64_t y,
              engine::Color color, Align horizontal = Align::Start, Align vertical = Align::Start) {
  DrawDayText(screen, text, face, util::fontutil::LAYOUT_SMALL, x, y, horizontal, vertical, color);
}

// Text placed in screen pixels: at its left edge, centred vertically.
void DrawOptionText(engine::Image& screen, std::string_view text, const engine::Face& face, const day::IntBox& box,
                    engine::Color color) {
  auto opts = util::fontutil::Option(util::fontutil::LAYOUT_SMALL);
  opts.secondary = Align::Center;
  opts.geom.Translate(double(box.Left), double(box.Cy()));
  opts.color.ScaleWithColor(color);
  engine::DrawText(screen, text, face, opts);
}

// Outline drawn inside the rectangle, without anti-aliasing.
void Outline(engine::Image& screen, double x, double y, double w, double h, engine::Color color) {
  util::StrokeRect(screen, float(x), float(y), float(w), float(h), StrokeWidth(), color, false);
}

engine::Color FaceColor(const std::string& id) { return resource::GetFace(id).Color; }

std::string Text(const std::string& section, const std::string& key) { return util::GetLocalizedText(section, key); }

// Option keys of the settings rows that show texts.
std::vector<std::string> OptionKeys(int row) {
  // Rows count from 1 in the order of kLabels in drawSettingsMenu. Rows 3 and 4 are the volumes,
  // drawn as boxes, so they have no keys here.
  switch (row) {
    case 1: return {"fullscreen", "window"};
    case 2: return {"1280x720", "1920x1080"};
    case 5: return {"speed_normal", "speed_slow"};
    default: return {};
  }
}

// The text of a row's current value; empty when none is shown as current.
std::string CurrentOptionText(int row) {
  const auto& s = settings::Current();
  switch (row) {
    case 1:
      // Where window mode is not supported, the empty text leaves both options grey.
      if (s.Fullscreen && !platform::IsWindowModeSupported()) return "";
      return Text("settings", s.Fullscreen ? "fullscreen" : "window");
    // The stored value is itself a text key, so it has to match a key of OptionKeys for its option
    // to show as current. In full screen no windowed size is marked.
    case 2: return s.Fullscreen ? "" : Text("settings", s.WindowedResolution);
    case 5: return Text("settings", s.AnswerSpeed);
    default: return "";
  }
}
}  // namespace

namespace {
// The panels in the order loadPanels fills them.
std::vector<std::string> panelPaths() {
  // Index 0 is the background, 1 to 6 the pages, 7 to 12 the page hovers and 13 to 17 the slot
  // hovers. loadPanels pairs paths and pictures by index, so a new path must go in at the same
  // place in both lists.
  std::vector<std::string> paths = {"images/ui/menu/background.png"};
  for (int i = 1; i <= 6; ++i) paths.push_back(fmt::format("images/ui/menu/active/page_{}.png", i));
  for (int i = 1; i <= 6; ++i) paths.push_back(fmt::format("images/ui/menu/hover/page_{}.png", i));
  for (int i = 1; i <= 5; ++i) paths.push_back(fmt::format("images/ui/menu/hover/slot_{}.png", i));
  return paths;
}
}  // namespace

engine::Result<Menu> NewMenu() {
  Menu m;
  m.font = util::fontutil::Font();
  for (auto [icon, name] : {std::pair{&m.xIcon, "x"}, {&m.leftIcon, "left"}, {&m.rightIcon, "right"}}) {
    auto loaded = util::NewIcon(name);
    if (!loaded) return engine::Fail(loaded.error());
    *icon = std::move(*loaded);
  }
  // Decoded once here so a bad file is a load error; the pictures are made
  // when the menu opens.
  for (const auto& path : panelPaths()) {
    if (auto r = util::CheckImage(lib::FsPath(path)); !r) return engine::Fail(r.error());
  }
  return m;
}

// A failure part way leaves the earlier pictures filled in, so into should be an object the caller
// can throw away, as in Update.
engine::Result<void> Menu::loadPanels(Panels* into) {
  std::vector<engine::Image*> slots = {&into->background};
  for (auto& img : into->slots) slots.push_back(&img);
  for (auto& img : into->pageHovers) slots.push_back(&img);
  for (auto& img : into->slotHovers) slots.push_back(&img);
  const auto paths = panelPaths();
  for (std::size_t i = 0; i < paths.size() && i < slots.size(); ++i) {
    auto img = Load(paths[i]);
    if (!img) return engine::Fail(img.error());
    *slots[i] = *img;
  }
  return {};
}

// Compares the new state with the remembered hover values, so it has to run before Update
// overwrites them. The question held from the last tick still silences the menu on the tick it
// goes away.
void Menu::updateFX(const menustate::Menu& s) const {
  if (confirm) return;
  if (s.Mode == "save" || s.Mode == "load") {
    const int slot = s.GetHoveredSlot();
    // Zero means that no slot is hovered, so leaving one is silent.
    if (slot != 0 && slot != lastHoveredSlot) windowstate::Play(fx::Hover);
    const int page = menustate::GetHoveredPage();
    if (page != 0 && page != lastHoveredPage) windowstate::Play(fx::Hover);
  } else if (s.Mode == "settings") {
    const auto arrow = s.GetHoveredSettingsArrow();
    // With the gamepad both flags are set for the cursor's row; with the pointer off the arrows
    // Row is 0 and nothing sounds.
    if (arrow != lastHoveredRow && arrow.Row != 0 && (arrow.IsLeft || arrow.IsRight)) windowstate::Play(fx::Hover);
  }
  if (!s.Mode.empty() && menustate::IsXIconHovered() && !lastXIconHovered) windowstate::Play(fx::Hover);
}

engine::Result<void> Menu::Update(const menustate::Menu& s) {
  updateFX(s);
  state = s;
  // Remembered even while the menu is closed or a question is up, so that something hovered all
  // along does not sound when the menu's own hover sounds start again.
  lastHoveredRow = s.GetHoveredSettingsArrow();
  lastHoveredSlot = s.GetHoveredSlot();
  lastXIconHovered = menustate::IsXIconHovered();
  lastHoveredPage = menustate::GetHoveredPage();
  if (s.Mode.empty()) {
    panels.reset();
  } else if (!panels) {
    // Filled apart and handed over when complete: after a failed load panels stays null, Draw
    // shows nothing and the next Update tries again.
    auto loaded = std::make_shared<Panels>();
    if (auto r = loadPanels(loaded.get()); !r) return engine::Fail(r.error());
    panels = std::move(loaded);
  }

  if (!s.Confirm) {
    confirm.reset();
    return {};
  }
  // Another ID means another question, whose texts have to be fetched anew.
  if (confirm && confirm->ID() == s.Confirm->ID) {
    confirm->Update(*s.Confirm);
    return {};
  }
  auto made = confirmdrawer::NewConfirm(s.Confirm->ID);
  if (!made) return engine::Fail(made.error());
  confirm = std::move(*made);
  return {};
}

void Menu::Draw(engine::Image& screen) const {
  // The drawing methods below use panels without a check of their own, so it is tested here.
  if (state.Mode.empty() || !panels) return;
  drawMenuBox(screen);
  if (state.Mode == "settings") {
    drawSettingsMenu(screen);
  } else {
    drawLoadSaveMenu(screen);
  }
  // Last, since it dims the whole screen again, menu included.
  if (confirm) confirm->Draw(screen);
}

void Menu::drawMenuBox(engine::Image& screen) const {
  DimScreen(screen);
  DrawPanel(screen, panels->background);
  DrawAt(screen, xIcon.Current(menustate::IsXIconHovered()), menustate::XIconBox());
}

// Decides whether a hovered slot is highlighted. With the gamepad it is in any case, since the
// highlight shows where the cursor stands.
bool Menu::isSlotValid(int slot) const {
  // On the load page, only a slot that can be loaded.
  return input::UsingGamepad() || state.Mode == "save" || state.IsSlotUsed(slot);
}

void Menu::drawLoadSaveMenu(engine::Image& screen) const {
  // Keeps the picture index within the six pages; the slot numbers below use CurrentPage itself.
  const int page = std::clamp(state.CurrentPage, 0, int(panels->slots.size()) - 1);
  DrawPanel(screen, panels->slots[std::size_t(page)]);
  DrawText(screen, Text("nav", state.Mode), font, day::MENU_SLOT_LEFT_X, MENU_TITLE_TOP_Y, kWhite);

  const int hovered = state.GetHoveredSlot();
  const auto rows = day::MenuSlots();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Page 0 starts at slot 1, page 1 at SLOT_PER_PAGE + 1. Menu::GetHoveredSlot uses the same
    // sum, so n and hovered can be compared.
    const int n = int(r) + int(day::SLOT_PER_PAGE) * state.CurrentPage + 1;
    const std::int64_t left = rows[r].Left.v, top = rows[r].Top.v, right = rows[r].Right.v;
    // The hover picture is panel-sized and picked by row; it must come before the row's texts,
    // which it could otherwise cover.
    if (n == hovered && isSlotValid(n) && !confirm) DrawPanel(screen, panels->slotHovers[r]);
    DrawText(screen, fmt::format("[{}]", n), font, left + SLOT_TEXT_MARGIN, top + SLOT_TEXT_MARGIN, kWhite);
    const auto* info = state.SlotInfo(n);
    const bool saved = info != nullptr && !info->SavedAt.IsZero();
    DrawText(screen, saved ? util::FormatTime(info->SavedAt, kSavedAtLayout) : kNoSavedAt, font, left + SLOT_TEXT_MARGIN,
             top + SLOT_TEXT_SECOND_ROW_OFFSET_Y, kWhite);
    // A file the game cannot load says so in place of where it would resume,
    // with what could be read of it.
    if (info != nullptr && !info->CanLoad()) {
      DrawText(screen, Text("menu", "slot_not_loadable"), font, right - SLOT_TEXT_MARGIN, top + SLOT_TEXT_MARGIN,
               kWhite, Align::End);
    } else if (saved) {
      DrawText(screen, savedata::GetLocalizedProgress(info->Progress), font, right - SLOT_TEXT_MARGIN,
               top + SLOT_TEXT_MARGIN, kWhite, Align::End);
    }
    if (saved) drawSurvivors(screen, *info, top);
  }

  const auto tabs = day::Pagination();
  const auto p = windowstate::Pointer();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const bool current = int(i) == state.CurrentPage;
    if (tabs[i].Contains(p.x, p.y) && !current) DrawPanel(screen, panels->pageHovers[i]);
    DrawText(screen, fmt::format("{}", i + 1), font, tabs[i].Cx().v, tabs[i].Cy().v, current ? kBlack : kWhite,
             Align::Center, Align::Center);
  }
}

void Menu::drawSurvivors(engine::Image& screen, const savedata::Slot& slot, std::int64_t rowTop) const {
  auto d = [](std::int64_t v) { return DayPixel(v).ToInt(); };
  const std::int64_t k = std::int64_t(slot.Survivors.size());
  const double scale = pixel::DayScale();
  const double y = double(rowTop + SLOT_RECT_OFFSET_Y) * scale;
  const double side = double(SLOT_SURVIVOR_RECT_SIZE) * scale;
  // The squares are right-aligned. With a scale of 1 and four survivors they take 4 * 10 + 3 * 3 =
  // 49 pixels, so the first starts 9 + 49 + 3 = 61 left of MENU_SLOT_RIGHT_X, each further one 13
  // to its right, and the last ends 12 left of that edge. The final 3 is in screen pixels and does
  // not scale.
  const std::int64_t start = d(day::MENU_SLOT_RIGHT_X) - d(SLOT_TEXT_MARGIN) - k * d(SLOT_SURVIVOR_RECT_SIZE) -
                             (k - 1) * d(SLOT_SURVIVOR_RECT_GAP) - 3;
  const std::int64_t step = d(SLOT_SURVIVOR_RECT_SIZE) + d(SLOT_SURVIVOR_RECT_GAP);
  for (std::int64_t i = 0; i < k; ++i) {
    const auto& s = slot.Survivors[std::size_t(i)];
    const double x = double(start + i * step);
    const bool known = std::find(slot.KnownCharacters.begin(), slot.KnownCharacters.end(), s.ID) !=
                       slot.KnownCharacters.end();
    // The order counts: present and known gives a filled square whatever IsDead says; otherwise a
    // dead character gets an outline in the face colour; the rest, such as one present and alive
    // but not known, get a grey outline.
    if (s.IsPresent && known) {
      screen.FillRect(float(x), float(y), float(side), float(side), FaceColor(s.ID));
    } else if (s.IsDead) {
      Outline(screen, x, y, side, side, FaceColor(s.ID));
    } else {
      Outline(screen, x, y, side, side, kUnknownSurvivor);
    }
  }
}

void Menu::drawSettingsMenu(engine::Image& screen) const {
  DrawText(screen, Text("nav", "settings"), font, day::MENU_SLOT_LEFT_X, MENU_TITLE_TOP_Y, kWhite);

  static constexpr const char* kLabels[] = {"screen_type", "resolution", "volume_bgm", "volume_fx", "whisper_speed"};
  const auto rows = day::MenuSlots();
  // kLabels has five entries, so MenuSlots must not give more rows than that.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    DrawText(screen, Text("settings", kLabels[r]), font, SETTINGS_LABEL_LEFT_X, rows[r].Cy().v, kWhite, Align::Start,
             Align::Center);
  }

  for (int row : {1, 2, 5}) {
    std::vector<std::string> texts;
    for (const auto& key : OptionKeys(row)) texts.push_back(Text("settings", key));
    const auto boxes = day::SettingsOptions(row, texts);
    const auto current = CurrentOptionText(row);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Compared as translated texts: an empty current marks none of the options, and the options
      // of a row need different translations or more than one turns white.
      DrawOptionText(screen, texts[i], font, boxes[i], texts[i] == current ? kWhite : kOtherOption);
    }
  }

  const auto& s = settings::Current();
  for (int row : {3, 4}) {
    const int volume = row == 3 ? s.MusicVolume : s.FXVolume;
    const auto boxes = day::SettingsVolumeRects(row);
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      const auto& b = boxes[j];
      const double x = b.Left.ToFloat64(), y = b.Top.ToFloat64(), w = b.Width().ToFloat64(), h = b.Height().ToFloat64();
      // A volume of 3 fills the first three boxes and outlines the others; 0 leaves them all
      // outlined.
      if (int(j) < volume) {
        screen.FillRect(float(x), float(y), float(w), float(h), kWhite);
      } else {
        Outline(screen, x, y, w, h, kWhite);
      }
    }
  }

  const auto hovered = state.GetHoveredSettingsArrow();
  const bool pad = input::UsingGamepad();
  const auto arrows = day::SettingsArrowIcons();
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    const int row = int(i) + 1;
    // The pointer lights an arrow if its row is enabled; the gamepad lights both arrows of the
    // cursor's row, enabled or not, so the cursor stays visible.
    const bool onRow = hovered.Row == row && (pad || settings::IsRowEnabled(settings::Row(row)));
    DrawAt(screen, leftIcon.Current(onRow && hovered.IsLeft), arrows[i].Left);
    DrawAt(screen, rightIcon.Current(onRow && hovered.IsRight), arrows[i].Right);
  }
}

}  // namespace game::windowdrawer::menudrawer
