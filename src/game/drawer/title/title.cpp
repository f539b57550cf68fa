/*
 * Runs the title screen's picture and hover sound from a copy of the title state. NewTitle loads
 * the parts that are always present, and the question's drawer is made later, when the state asks
 * for it. Update has to come before Draw: it compares the new hover with the last one, stores the
 * state, chooses the background's acts from the pointer, and then steps the logo, the menu and the
 * question. Draw paints the same parts from back to front and changes nothing.
 */
#include "game/drawer/title/title.hpp"

#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/game.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/uitext.hpp"
#include "game/windowstate/pointer.hpp"
#include "game/windowstate/sound.hpp"

namespace game::drawer::title {

using constant::pixel::DayPixel;
namespace fontutil = util::fontutil;
namespace lt = layout::title;

namespace {
constexpr engine::Color kWhite{255, 255, 255, 255};
constexpr engine::Color kGray{128, 128, 128, 255};

engine::Color textColor(bool hovered) { return hovered ? kWhite : kGray; }

// White text at the face's own size.
void drawPlain(engine::Image& screen, const std::string& text, const engine::Face& face, double x, double y,
               engine::Align horizontal) {
  engine::DrawTextOptions opts;
  opts.primary = horizontal;
  // With the end alignment y is the lower edge of the text, so lines given the same y share a
  // bottom whatever their height.
  opts.secondary = engine::Align::End;
  opts.geom.Translate(x, y);
  opts.color.ScaleWithColor(kWhite);
  engine::DrawText(screen, text, face, opts);
}
}  // namespace

std::string getCakeName() {
  // The route is read when NewTitle picks the background, so a route cleared afterwards shows up
  // only in a newly made Title.
  const auto route = savedata::global::GetLastClearedRoute();
  return route.empty() ? "title" : "title-" + route;
}

engine::Result<Title> NewTitle() {
  Title d;
  d.font = fontutil::Font();
  auto cake = cake::NewCake(getCakeName());
  if (!cake) return engine::Fail(cake.error());
  d.background = std::move(*cake);
  auto logo = util::NewAnimation("images/title/gamelogo", 3, true);
  if (!logo) return engine::Fail(logo.error());
  d.title = std::move(*logo);
  auto menu = windowdrawer::menudrawer::NewMenu();
  if (!menu) return engine::Fail(menu.error());
  d.menu = std::move(*menu);
  d.acts = {"default"};
  return d;
}

engine::Result<void> Title::updateBackground() {
  // While the system menu has a mode open, the pointer is not looked at and acts keeps its last
  // value; the background still advances with it.
  if (state.Menu.Mode.empty()) {
    acts = {"default"};
    const auto p = windowstate::Pointer();
    const auto boxes = lt::LaunchMenu();
    // The break adds the act at most once, even if the boxes were to overlap. A pointer on
    // "continue" gives default and shut-normal; one on "exit" gives default and sigh.
    for (const char* item : {"start", "continue", "settings"}) {
      if (boxes.at(item).Contains(p.x, p.y)) {
        acts.push_back("shut-normal");
        break;
      }
    }
    if (boxes.at("exit").Contains(p.x, p.y)) acts.push_back("sigh");
  }
  return background.Update(acts, 1);
}

engine::Result<void> Title::Update(const state::title::Title& s) {
  const auto hovered = s.HoveredItem();
  // The sound plays on moving to a different item. Leaving stores an empty item without a sound,
  // so coming back to the same one plays it again.
  if (!hovered.empty() && hovered != lastHoveredItem) windowstate::Play(fx::Hover);
  // The state has to be stored before updateBackground, which reads the menu mode from it; the
  // comparison above needs just the new state and the previous item.
  state = s;
  lastHoveredItem = hovered;
  tick.Advance(1);
  if (auto r = updateBackground(); !r) return r;
  title.Update(1);
  if (auto r = menu.Update(state.Menu); !r) return r;
  if (state.Confirm) {
    // The ID is used only to build the drawer; while the question stays open, the same drawer is
    // updated with the current state.
    if (!confirm) {
      auto c = windowdrawer::confirmdrawer::NewConfirm(state.Confirm->ID);
      if (!c) return engine::Fail(c.error());
      confirm = std::move(*c);
    }
    confirm->Update(*state.Confirm);
  } else {
    confirm.reset();
  }
  return {};
}

void Title::Draw(engine::Image& screen) const {
  background.Draw(screen, constant::pixel::NightOption());

  const auto logoBox = lt::Title();
  engine::DrawImageOptions logoOpts;
  // The logo is scaled about its own origin and then moved, so the box's corner is not multiplied
  // by the scale.
  logoOpts.geom.Scale(lt::TitleScale(), lt::TitleScale());
  logoOpts.geom.Translate(double(logoBox.Left), double(logoBox.Top));
  title.Draw(screen, logoOpts);

  const auto boxes = lt::LaunchMenu();
  const auto hovered = state.HoveredItem();
  for (const auto& row : lt::LaunchMenuItems) {
    for (const auto& item : row) {
      auto opts = fontutil::Option(fontutil::LAYOUT_NORMAL);
      // The item's name is the key both for its box and for its localized text, and at() throws if
      // the layout has no box for it.
      const auto& box = boxes.at(item);
      opts.geom.Translate(double(box.Left), double(box.Top));
      opts.color.ScaleWithColor(textColor(item == hovered));
      engine::DrawText(screen, util::GetLocalizedText("title", item), font, opts);
    }
  }

  const double bottom = DayPixel(lt::VERSION_BOTTOM_Y).ToFloat64();
  drawPlain(screen, scene::VERSION, font, DayPixel(lt::VERSION_LEFT_X).ToFloat64(), bottom, engine::Align::Start);
  drawPlain(screen, RIGHTS_NOTICE, font, DayPixel(480).ToFloat64(), bottom, engine::Align::Center);

  // The menu is painted over the items and the question over the menu, so the part drawn last is
  // the one in front.
  menu.Draw(screen);
  if (confirm) confirm->Draw(screen);
}

}  // namespace game::drawer::title
