// Development aids switched on by the environment variable DEBUG: a start
// point that opens the game at a later scene, and the skip key.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace game::util {

// The game's own switches, the only names taken from the ".env" file.
inline const std::set<std::string, std::less<>> kEnvSwitches = {"DEBUG", "INITIAL", "HIDE_CURSOR"};

// DEBUG is exactly "1", "TRUE", "true" or "noprint"; read at every call.
bool IsDebug();

// A development start point: the scene to enter and the start data to use.
struct StartEntry {
  std::string SceneName;
  std::string ID;
  std::string Variant;
  std::string InitialData;  // name of data/<name>.json
  bool operator==(const StartEntry&) const = default;
};

// With the switch on, the row named by INITIAL; otherwise (or for an unknown
// name) the language menu with the start data "initial".
StartEntry Initial();
// The row for a given INITIAL value (switch aside).
StartEntry InitialFor(const std::string& name);
// Every named start point, for checks of the start data.
const std::vector<std::pair<std::string, StartEntry>>& StartPoints();

// Switch on and Q held for exactly one tick.
bool DebugSkipToNextScene();
// Switch on and P released this tick.
bool DebugToggleHideSpoilerMode();

}  // namespace game::util
