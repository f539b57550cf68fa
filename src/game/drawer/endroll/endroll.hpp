// Draws the credits roll: the headline cards, then the logo, the credits rows
// and the thank-you picture scrolling up, and the blinking prompt.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "engine/text.hpp"
#include "game/state/endroll/endroll.hpp"
#include "game/util/animation.hpp"
#include "game/util/staff.hpp"

namespace game::drawer::endroll {

inline constexpr std::int64_t HEADLINE_IMAGE_WIDTH = 840;
inline constexpr std::int64_t HEADLINE_IMAGE_HEIGHT = 160;

// Credits rows, in day units (the demo-end card uses them too).
inline constexpr std::int64_t STAFF_ROLE_TOP_Y = 330;
inline constexpr std::int64_t STAFF_TITLE_RIGHT_X = 460;
inline constexpr std::int64_t STAFF_NAME_LEFT_X = 490;
inline constexpr std::int64_t STAFF_ROLE_MARGIN_Y = 8;
inline constexpr std::int64_t DEMOEND_FINAL_MARGIN_Y = 270;
inline constexpr std::int64_t THANK_YOU_WIDTH = 960;
inline constexpr std::int64_t THANK_YOU_HEIGHT = 61;
inline constexpr std::int64_t CLICK_TO_RESTART_BOTTOM_Y = 520;

using Staffs = std::shared_ptr<const std::vector<util::Staff>>;

// The game logo and the credits rows of the current language, which both
// rolls load first; the first failure comes back unchanged.
engine::Result<void> LoadLogoAndStaffs(util::Animation* logo, Staffs* staffs);
// The logo's current frame at the scale and place of GameLogo(top).
void DrawGameLogo(engine::Image& screen, const util::Animation& logo, std::int64_t top);
// Draws the rows from `top` (screen pixels) and returns the top below the
// last one; each row grows by its taller text plus `margin` screen pixels.
double DrawStaffs(engine::Image& screen, const std::vector<util::Staff>& staffs, const engine::Face& font, double top,
                  double margin);
// A text of layout 1 centred on x with its bottom on y (screen pixels).
void DrawPrompt(engine::Image& screen, const std::string& text, const engine::Face& font, double x, double y);

class Endroll {
 public:
  engine::Result<void> Update(const state::endroll::Endroll& s);
  void Draw(engine::Image& screen) const;

  // The scroll length in day units.
  double ScrollLength() const;
  // The roll's vertical offset in screen pixels at the state's clock.
  double Offset() const;

 private:
  friend engine::Result<Endroll> NewEndroll();
  void drawHeadline(engine::Image& screen) const;
  void drawRoll(engine::Image& screen) const;

  state::endroll::Endroll state;
  util::Animation bg;
  std::vector<util::Animation> headlines;
  util::Animation title;
  util::Animation thankYou;
  Staffs staffs;
  engine::Face font;
};

engine::Result<Endroll> NewEndroll();

}  // namespace game::drawer::endroll
