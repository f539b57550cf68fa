/*
 * Fills the story-only command records from rows whose column 0 is the keyword, so arguments start
 * at column 1. Where a Load makes checks of its own, it writes its fields only after they pass,
 * and a refused row leaves the record as it was. A failure is handed back as an error, often with
 * the row's text in it. None of these commands uses the tables.
 */
#include "game/script/records.hpp"

namespace game::script {

using engine::Errorf;
using engine::Fail;

Status BasicWait::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(s, Need(row, 1));
  SCRIPT_TRY(seconds, ParseDecimal(s));
  // The story counts a wait in ticks (seconds times 30) and leaves it when
  // that count is reached: none of zero or below ever is, and the count
  // must fit.
  if (seconds <= 0) return Fail(Errorf("wait seconds must be positive: {}", s));
  // INT64_MAX / 30 is 307445734561825860, and 30 times that is 7 short of INT64_MAX; one second
  // more would overflow. Dividing the limit tests this without doing the multiplication.
  if (seconds > INT64_MAX / 30) return Fail(Errorf("wait seconds out of range: {}", s));
  Seconds = seconds;
  return {};
}

Status Intro::Load(const Row& row, const Tables&) {
  return Take(row, 1, Statement);
}

Status Chapter::Load(const Row& row, const Tables&) {
  return Take(row, 1, ID);
}

Status Layout::Load(const Row& row, const Tables&) {
  if (row.size() < 2) return Fail(Errorf("layout requires type {}", FormatRow(row)));
  if (row[1] != "box" && row[1] != "full" && row[1] != "ribbon") {
    return Fail(Errorf("invalid layout type {}", FormatRow(row)));
  }
  Type = row[1];
  return {};
}

Status Squeeze::Load(const Row& row, const Tables&) {
  SCRIPT_TRY(route, Need(row, 1));
  if (route != "atonement" && route != "suicide") return Fail(Errorf("invalid hold route {}", FormatRow(row)));
  Route = route;
  return {};
}

Status BasicSlide::Load(const Row& row, const Tables&) {
  // Must come before the three-column check, which would refuse a reset. Direction and Length keep
  // their initial left and 0, so only IsReset tells this from a slide of length 0.
  if (row.size() == 2 && row[1] == "reset") {
    IsReset = true;
    return {};
  }
  if (row.size() != 3) return Fail(Errorf("slide requires axis and length {}", FormatRow(row)));
  BasicSlideDirection dir;
  if (row[1] == "left") {
    dir = BasicSlideDirectionLeft;
  } else if (row[1] == "top") {
    dir = BasicSlideDirectionTop;
  } else if (row[1] == "right") {
    dir = BasicSlideDirectionRight;
  } else if (row[1] == "bottom") {
    dir = BasicSlideDirectionBottom;
  } else {
    return Fail(Errorf("invalid slide axis {}", FormatRow(row)));
  }
  auto length = ParseFloat(row[2]);
  if (!length) return Fail(Errorf("failed to parse slide width {}", FormatRow(row)));
  Direction = dir;
  Length = *length;
  return {};
}

Status Finger::Load(const Row&, const Tables&) { return {}; }
Status PostendBG::Load(const Row&, const Tables&) { return {}; }

Status Clear::Load(const Row& row, const Tables&) {
  if (row.size() < 2) return Fail(Errorf("clear requires route {}", FormatRow(row)));
  // The stored word can differ from the script's: "suicide" is kept as "p_suicide". Code that
  // compares Route needs the stored form.
  if (row[1] == "g") {
    Route = "g";
  } else if (row[1] == "atonement") {
    Route = "p_atonement";
  } else if (row[1] == "suicide") {
    Route = "p_suicide";
  } else {
    return Fail(Errorf("invalid clear route {}", FormatRow(row)));
  }
  return {};
}

}  // namespace game::script
