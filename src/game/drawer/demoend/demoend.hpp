// Draws the demo-end card: the question, the save menu, or the roll of the
// logo, the credits rows, the thank-you picture and the closing message.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/drawer/endroll/endroll.hpp"
#include "game/state/demoend/demoend.hpp"
#include "game/util/animation.hpp"
#include "game/util/staff.hpp"
#include "game/windowdrawer/confirmdrawer/confirmdrawer.hpp"
#include "game/windowdrawer/menudrawer/menudrawer.hpp"

namespace game::drawer::demoend {

inline constexpr std::int64_t DEMOEND_SECTION_MARGIN_Y = 100;

class DemoEnd {
 public:
  engine::Result<void> Update(const state::demoend::DemoEnd& s);
  void Draw(engine::Image& screen) const;

 private:
  friend engine::Result<DemoEnd> NewDemoEnd();
  void drawRoll(engine::Image& screen) const;

  state::demoend::DemoEnd state;
  std::optional<windowdrawer::menudrawer::Menu> menu;
  std::optional<windowdrawer::confirmdrawer::Confirm> confirm;
  util::Animation title;
  util::Animation thankYou;
  drawer::endroll::Staffs staffs;
  engine::Face font;
};

engine::Result<DemoEnd> NewDemoEnd();

}  // namespace game::drawer::demoend
