// The store platform's client library (the Steamworks flat interface):
// start-up, callbacks, achievements and the handheld-device question. The
// library is optional: without it Init fails, achievements are only logged
// and window mode counts as supported.
#pragma once

#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace game::platform {

// The library's file, looked for only in the executable's own folder. On
// Linux the same library ships as libsteam_api.so.
#ifdef _WIN32
inline constexpr std::string_view kLibraryFile = "steam_api64.dll";
#else
inline constexpr std::string_view kLibraryFile = "libsteam_api.so";
#endif

// The entry points the game calls, by their exported names.
struct Client {
  int (*InitFlat)(char* error_message /* 1024 bytes */) = nullptr;             // SteamAPI_InitFlat; 0 is success
  void (*RunCallbacks)() = nullptr;                                            // SteamAPI_RunCallbacks
  void* (*UserStats)() = nullptr;                                              // SteamAPI_SteamUserStats_v013
  bool (*SetAchievement)(void* user_stats, const char* name) = nullptr;        // SteamAPI_ISteamUserStats_SetAchievement
  bool (*StoreStats)(void* user_stats) = nullptr;                              // SteamAPI_ISteamUserStats_StoreStats
  void* (*Utils)() = nullptr;                                                  // SteamAPI_SteamUtils_v010
  bool (*IsSteamRunningOnSteamDeck)(void* utils) = nullptr;                    // SteamAPI_ISteamUtils_IsSteamRunningOnSteamDeck
};

// Loads the library from the executable's folder and starts it. A failure is
// "steamworks init failed: %w"; play goes on without the platform.
engine::Result<void> Init();
// Starts the given client (Init does this with the loaded library).
engine::Result<void> InitWithClient(const Client& client);

// One tick: every (ticks per second / 10) ticks runs the callbacks and
// uploads pending statistics. Always succeeds.
engine::Result<void> Update();
engine::Result<void> UpdateAtRate(int ticks_per_second);

void SetAchievement(std::string_view name);

// Holds back the achievements set from now on (a loaded game on trial):
// released with set, each is set once then; without, none is.
void HoldAchievements();
void ReleaseAchievements(bool set);

// False on the store's handheld device.
bool IsWindowModeSupported();

// Forgets the started client and all pending state (tests).
void Reset();

}  // namespace game::platform
