// Reaches the phone state's private parts the tests set up or check.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "game/state/midnight/midnight.hpp"

namespace game::state::midnight {

// Hands out references into the given Midnight, so a test's write through one changes the live
// object, and none may outlive it.
struct MidnightTestAccess {
  static bool& shouldUpdateIndex(Midnight& m) { return m.shouldUpdateIndex; }
  static bool& readSentMail(Midnight& m) { return m.readSentMail; }
  static bool& readIncomingCall(Midnight& m) { return m.readIncomingCall; }
  static bool& readOutgoingCall(Midnight& m) { return m.readOutgoingCall; }
  static std::optional<script::GoTo>& destination(Midnight& m) { return m.destination; }
  // Returns a copy of the pointer: tests can edit the map's entries through it but cannot repoint
  // the member.
  static savedata::ObjectMap* localObjectMap(Midnight& m) { return m.localObjectMap; }
  static const std::map<std::string, std::string>& prior(Midnight& m) { return m.priorVariantMap; }
};

}  // namespace game::state::midnight
