// The player's settings: one process-wide value read by every subsystem,
// kept in settings.json in the game's configuration folder.
#pragma once

#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace game::settings {

// "1280x720", "1920x1080" or "2560x1440"; any other text counts as 1920x1080.
using Resolution = std::string;
int Width(const Resolution& r);
int Height(const Resolution& r);

// "speed_normal" or "speed_slow".
using AnswerSpeed = std::string;

struct Settings {
  bool Fullscreen = false;
  std::string Lang;
  int FXVolume = 0;
  int MusicVolume = 0;
  settings::Resolution Resolution;
  settings::Resolution WindowedResolution;
  settings::AnswerSpeed AnswerSpeed;

  bool operator==(const Settings&) const = default;
};

// The rows of the settings page.
using Row = int;
inline constexpr Row RowNone = 0;
inline constexpr Row RowScreenType = 1;
inline constexpr Row RowWindowedResolution = 2;
inline constexpr Row RowMusicVolume = 3;
inline constexpr Row RowFxVolume = 4;
inline constexpr Row RowAnswerSpeed = 5;

inline constexpr int MAX_VOLUME = 10;

inline constexpr std::string_view DefaultLang = "ja";

// Whether lang names one of the language folders.
bool IsKnownLang(std::string_view lang);

Settings Defaults();

// Empty until Load fills it.
Settings& Current();

// The game's configuration folder: the user's configuration folder joined
// with "ORIHA", or the working folder "." when the system names none.
std::string UserConfigDir();

// Reads settings.json into Current. Only a missing file is replaced by the
// defaults (written at once); a file that cannot be read or decoded is an
// error and is left as it is. A Lang that names no language folder is
// replaced by the default and logged.
engine::Result<void> Load();

// Writes Current whole (indented JSON, replaced in one step).
engine::Result<void> Save();

// One step of a settings row to the left (is_decrement) or to the right,
// then Save. A refused row changes and writes nothing.
engine::Result<void> Change(Row row, bool is_decrement);

// Whether the row may change now.
bool IsRowEnabled(Row row);

// The file form of a settings value, and its reading (for tests and tools).
std::string Encode(const Settings& s);
engine::Result<Settings> Decode(std::string_view text);

}  // namespace game::settings
