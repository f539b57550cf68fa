/*
 * Keeps one started client and its pending work in a single static PlatformData. Init loads the
 * library and hands its entry points to InitWithClient; afterwards UpdateAtRate runs the callbacks
 * and uploads statistics. SetAchievement only marks the statistics as pending, and the upload is
 * repeated in later periods until it succeeds. Between HoldAchievements and ReleaseAchievements,
 * names are queued instead of reaching the client.
 */
#include "game/platform/platform.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/os.hpp"
#include "game/tick/tick.hpp"

namespace game::platform {

namespace {

// ready becomes true only after InitFlat has returned 0. needToStoreStats is raised by a
// successful SetAchievement and stays up until StoreStats succeeds or the state is reset.
struct PlatformData {
  Client client;
  bool ready = false;
  tick::Tick tick;
  bool needToStoreStats = false;
  bool holding = false;
  std::vector<std::string> held;  // in the order set, each once
};

PlatformData& Data() {
  static PlatformData data;
  return data;
}

// Records only the first name that was not found, so LoadClient can look up everything and check
// once at the end. Fn comes from the Client field, whose signature must match the export because
// the cast checks nothing.
template <class Fn>
bool Resolve(engine::SharedLibrary lib, const char* name, Fn& out, std::string& missing) {
  out = reinterpret_cast<Fn>(engine::SharedLibrarySymbol(lib, name));
  if (out == nullptr && missing.empty()) missing = name;
  return out != nullptr;
}

engine::Result<Client> LoadClient() {
  auto dir = engine::ExecutableDir();
  if (!dir) return engine::Fail(engine::Error("cannot find the executable's folder"));
  // An absolute path: the library is never taken from the search order.
  std::string path = (std::filesystem::path(*dir) / kLibraryFile).string();
  auto lib = engine::OpenSharedLibrary(path);
  if (!lib) return engine::Fail(lib.error());
  Client c;
  std::string missing;
  Resolve(*lib, "SteamAPI_InitFlat", c.InitFlat, missing);
  Resolve(*lib, "SteamAPI_RunCallbacks", c.RunCallbacks, missing);
  Resolve(*lib, "SteamAPI_SteamUserStats_v013", c.UserStats, missing);
  Resolve(*lib, "SteamAPI_ISteamUserStats_SetAchievement", c.SetAchievement, missing);
  Resolve(*lib, "SteamAPI_ISteamUserStats_StoreStats", c.StoreStats, missing);
  Resolve(*lib, "SteamAPI_SteamUtils_v010", c.Utils, missing);
  Resolve(*lib, "SteamAPI_ISteamUtils_IsSteamRunningOnSteamDeck", c.IsSteamRunningOnSteamDeck, missing);
  if (!missing.empty()) return engine::Fail(engine::Errorf("{} has no symbol {}", path, missing));
  return c;
}

}  // namespace

engine::Result<void> InitWithClient(const Client& client) {
  PlatformData& d = Data();
  // Cleared first, so a failed restart leaves the platform off even if an earlier start had
  // worked.
  d.ready = false;
  if (client.InitFlat == nullptr) return engine::Fail(engine::Error("steamworks init failed: no client library"));
  char message[1024] = {};
  int result = client.InitFlat(message);
  if (result != 0) {
    // Together with the zeroed buffer this keeps the message a valid string, whether the library
    // wrote nothing or filled all 1024 bytes.
    message[sizeof(message) - 1] = '\0';
    return engine::Fail(engine::Wrapf(engine::Errorf("result {}: {}", result, message), "steamworks init failed"));
  }
  d.client = client;
  d.ready = true;
  engine::Logf("steamworks initialize success!");
  return {};
}

engine::Result<void> Init() {
  auto client = LoadClient();
  if (!client) return engine::Fail(engine::Wrapf(client.error(), "steamworks init failed"));
  return InitWithClient(*client);
}

engine::Result<void> UpdateAtRate(int ticks_per_second) {
  PlatformData& d = Data();
  d.tick.Advance(1);
  // At 60 ticks per second the period is 6, so the work runs at counts 1, 7, 13 and so on. Rates
  // below 10 would give 0 and a division by zero in the remainder, hence the minimum of 1.
  std::int64_t every = std::max(1, ticks_per_second / 10);
  if ((d.tick.Elapsed() - 1) % every != 0) return {};
  if (!d.ready) return {};
  if (d.client.RunCallbacks) d.client.RunCallbacks();
  if (d.needToStoreStats) {
    std::puts("steam StoreStats called");
    std::fflush(stdout);
    void* stats = d.client.UserStats ? d.client.UserStats() : nullptr;
    if (stats != nullptr && d.client.StoreStats && d.client.StoreStats(stats)) {
      engine::Logf("steam StoreStats succeeded");
      // Cleared only on success; otherwise the next period tries again.
      d.needToStoreStats = false;
    } else {
      engine::Logf("steam StoreStats failed. retry again");
    }
  }
  return {};
}

void SetAchievement(std::string_view name) {
  PlatformData& d = Data();
  // The client takes a C string, and a string_view need not end in a null character.
  const std::string n(name);
  if (d.holding) {
    if (std::find(d.held.begin(), d.held.end(), n) == d.held.end()) d.held.push_back(n);
    return;
  }
  void* stats = d.ready && d.client.UserStats ? d.client.UserStats() : nullptr;
  if (stats != nullptr && d.client.SetAchievement && d.client.SetAchievement(stats, n.c_str())) {
    d.needToStoreStats = true;
    engine::Logf("achievement set: {}", n);
  } else {
    engine::Logf("failed to set achievement: {}", n);
  }
}

void HoldAchievements() { Data().holding = true; }

void ReleaseAchievements(bool set) {
  PlatformData& d = Data();
  // Must come before the loop, or SetAchievement would put the names straight back into the queue.
  // The exchange empties the queue in either case, so without set the names are dropped.
  d.holding = false;
  for (const auto& name : std::exchange(d.held, {})) {
    if (set) SetAchievement(name);
  }
}

bool IsWindowModeSupported() {
  PlatformData& d = Data();
  // Every case in which the device cannot be asked counts as supported.
  if (!d.ready || !d.client.Utils || !d.client.IsSteamRunningOnSteamDeck) return true;
  void* utils = d.client.Utils();
  if (utils == nullptr) return true;
  return !d.client.IsSteamRunningOnSteamDeck(utils);
}

// Also drops queued names and a pending upload.
void Reset() { Data() = PlatformData{}; }

}  // namespace game::platform
