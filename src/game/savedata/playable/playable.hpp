// Whether the game can resume a save record: its progress names a point of
// the story this game has, in the loaded data of the current language.
#pragma once

#include "engine/error.hpp"
#include "game/savedata/savedata.hpp"

namespace game::savedata::playable {

// The days of the story; the phone's next after the last leads to an ending.
inline constexpr int STORY_DAYS = 7;

// Nothing when the record can be played from its progress; else why not. A
// record resumes where the game's own saves do: a story script, a day or a
// night (its day number and script), the phone of a day, or a screen that a
// scripted change leads to without a day of its own (the credits after an
// ending, the preface after a post-ending, the title after a quit to it). Its
// chapter is one the interface texts name, or none. A day's backlog is a
// path its script's runs could have taken from the start of the day.
engine::Result<void> Check(const Data& record);

}  // namespace game::savedata::playable
