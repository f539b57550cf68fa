/*
 * Derives the scale factors and draw options of the three grids from the current Resolution
 * setting, keeping no copy of its own.
 */
#include "game/constant/pixel/pixel.hpp"

#include "game/settings/settings.hpp"

namespace game::constant::pixel {

int ScreenWidth() { return settings::Width(settings::Current().Resolution); }

double DayScale() { return double(ScreenWidth()) / double(DAY_SCREEN_WIDTH); }
double NightScale() { return double(ScreenWidth()) / double(NIGHT_SCREEN_WIDTH); }
double CellphoneScale() { return double(ScreenWidth()) / double(CELLPHONE_SCREEN_WIDTH); }

namespace {
// One factor serves both axes because all three grids are 16:9. For a width of 1920 it is 2 for
// day and 6 for night.
engine::DrawImageOptions Scaled(double s) {
  engine::DrawImageOptions o;
  o.geom.a = s;  // identity scaled on both axes
  o.geom.d = s;
  return o;
}
}  // namespace

engine::DrawImageOptions DayOption() { return Scaled(DayScale()); }
engine::DrawImageOptions NightOption() { return Scaled(NightScale()); }
engine::DrawImageOptions CellphoneOption() { return Scaled(CellphoneScale()); }

}  // namespace game::constant::pixel
