// Lengths in the three logical grids (day 960, night 320, phone 640 wide),
// converted to logical screen pixels by screen width / grid width. The screen
// width is read from the settings at each conversion, so a resolution change
// applies at once.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

#include "engine/graphics.hpp"

namespace game::constant::pixel {

inline constexpr int DAY_SCREEN_WIDTH = 960;
inline constexpr int DAY_SCREEN_HEIGHT = 540;
inline constexpr int NIGHT_SCREEN_WIDTH = 320;
inline constexpr int NIGHT_SCREEN_HEIGHT = 180;
inline constexpr int CELLPHONE_SCREEN_WIDTH = 640;
inline constexpr int CELLPHONE_SCREEN_HEIGHT = 360;

// Width of the logical screen from the current Resolution setting.
int ScreenWidth();

double DayScale();
double NightScale();
double CellphoneScale();

// Rounds half away from zero.
inline std::int64_t ToInt(double v) { return std::int64_t(std::round(v)); }

template <int GridWidth, class Rep>
struct Unit {
  Rep v{};

  constexpr Unit() = default;
  constexpr Unit(Rep value) : v(value) {}  // NOLINT: lengths are written as plain numbers
  template <class R>
  explicit constexpr Unit(Unit<GridWidth, R> o) : v(Rep(o.v)) {}

  static double Scale() { return double(ScreenWidth()) / double(GridWidth); }
  double ToFloat64() const { return double(v) * Scale(); }
  float ToFloat32() const { return float(ToFloat64()); }
  std::int64_t ToInt() const { return pixel::ToInt(double(v) * Scale()); }

  constexpr Unit operator+(Unit o) const { return Unit(v + o.v); }
  constexpr Unit operator-(Unit o) const { return Unit(v - o.v); }
  constexpr Unit operator*(Unit o) const { return Unit(v * o.v); }
  constexpr Unit operator/(Unit o) const { return Unit(v / o.v); }
  constexpr Unit operator-() const { return Unit(-v); }
  constexpr Unit& operator+=(Unit o) {
    v += o.v;
    return *this;
  }
  constexpr Unit& operator-=(Unit o) {
    v -= o.v;
    return *this;
  }
  constexpr auto operator<=>(const Unit&) const = default;
};

using DayPixel = Unit<DAY_SCREEN_WIDTH, std::int64_t>;
using DayPixelf = Unit<DAY_SCREEN_WIDTH, double>;
using NightPixel = Unit<NIGHT_SCREEN_WIDTH, std::int64_t>;
using NightPixelf = Unit<NIGHT_SCREEN_WIDTH, double>;
using CellphonePixel = Unit<CELLPHONE_SCREEN_WIDTH, std::int64_t>;
using CellphonePixelf = Unit<CELLPHONE_SCREEN_WIDTH, double>;

// Draw options whose geometry scales grid-unit art to the screen.
engine::DrawImageOptions DayOption();
engine::DrawImageOptions NightOption();
engine::DrawImageOptions CellphoneOption();

}  // namespace game::constant::pixel
