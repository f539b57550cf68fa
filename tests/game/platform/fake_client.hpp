// A scripted stand-in for the store's client library.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "game/platform/platform.hpp"

namespace testing_support {

// The state is static, so the lambdas in Client() reach it without captures. All tests in the
// process share it, and each has to reset it before use.
struct FakeStore {
  static inline bool on_deck = false;
  static inline int init_result = 0;
  static inline int refuse_uploads = 0;  // refuse this many StoreStats calls
  static inline int uploads = 0;
  static inline int callbacks = 0;
  static inline std::set<std::string> rejected;
  static inline std::vector<std::string> achievements;
  // These two only lend their addresses as non-null handles; their values are not read.
  static inline int stats_object = 0;
  static inline int utils_object = 0;

  static void ResetState() {
    on_deck = false;
    init_result = 0;
    refuse_uploads = 0;
    uploads = 0;
    callbacks = 0;
    rejected.clear();
    achievements.clear();
  }

  static game::platform::Client Client() {
    game::platform::Client c;
    c.InitFlat = [](char* msg) {
      // The text is written on failure alone, cut to 1024 bytes with its terminator.
      if (init_result != 0) std::snprintf(msg, 1024, "no store running");
      return init_result;
    };
    c.RunCallbacks = [] { ++callbacks; };
    c.UserStats = []() -> void* { return &stats_object; };
    c.SetAchievement = [](void*, const char* name) {
      // A refused name is not recorded in achievements.
      if (rejected.count(name)) return false;
      achievements.push_back(name);
      return true;
    };
    c.StoreStats = [](void*) {
      // Counts attempts, refused ones included.
      ++uploads;
      if (refuse_uploads > 0) {
        --refuse_uploads;
        return false;
      }
      return true;
    };
    c.Utils = []() -> void* { return &utils_object; };
    c.IsSteamRunningOnSteamDeck = [](void*) { return on_deck; };
    return c;
  }

  // Starts the platform glue with the fake.
  static void Start() {
    // Must come before InitWithClient, whose InitFlat call reads init_result.
    ResetState();
    game::platform::Reset();
    (void)game::platform::InitWithClient(Client());
  }
};

}  // namespace testing_support
