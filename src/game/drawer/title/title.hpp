// Draws the title screen: the layered animation, the logo, the item grid,
// the version and rights lines, the system menu and the open question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/cake/cake.hpp"
#include "game/state/title/title.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"
#include "game/windowdrawer/menudrawer/menudrawer.hpp"

namespace game::drawer::title {

inline constexpr const char* RIGHTS_NOTICE = "(C) ORIHA. All rights reserved.";

class Title {
 public:
  engine::Result<void> Update(const state::title::Title& s);
  void Draw(engine::Image& screen) const;

  const std::vector<std::string>& Acts() const { return acts; }
  const cake::Cake& Background() const { return background; }

 private:
  friend engine::Result<Title> NewTitle();
  engine::Result<void> updateBackground();

  tick::Tick tick;
  state::title::Title state;
  windowdrawer::menudrawer::Menu menu;
  std::optional<windowdrawer::confirmdrawer::Confirm> confirm;
  layout::title::LaunchMenuItem lastHoveredItem;
  engine::Face font;
  util::Animation title;
  cake::Cake background;
  std::vector<std::string> acts;
};

// "title", or "title-" and the last cleared route.
std::string getCakeName();

engine::Result<Title> NewTitle();

}  // namespace game::drawer::title
