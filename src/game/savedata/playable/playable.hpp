// Whether the game can resume a save record: its progress names a point of
// the story this game has, in the loaded data of the current language.
#pragma once

#include <memory>

#include "engine/error.hpp"
#include "game/script/loader.hpp"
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

// The loader Check reads day scripts with: the game's, unless a test of a
// day that runs a script of its own names that one (nullptr: the game's).
void SetDayLoaderForTest(std::shared_ptr<const script::DayLoader> loader);

}  // namespace game::savedata::playable
