// Temporary stand-ins (see pending.hpp). In-memory only.
#include "game/scene/pending.hpp"

#include <cstdlib>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/settings/settings.hpp"

namespace game::savedata {
namespace {
// One set of slots per value of XDG_CONFIG_HOME, read anew on each call, so changing the variable
// switches to a separate set. The static map lives as long as the process and nothing reaches the
// disk.
std::map<std::string, Data>& files() {
  static std::map<std::string, std::map<std::string, Data>> f;
  const char* dir = std::getenv("XDG_CONFIG_HOME");
  return f[dir ? dir : ""];
}
}  // namespace
engine::Result<void> Data::Load(const std::string& slot) {
  auto it = files().find(slot);
  // Fails before the assignment, so a missing slot leaves the record as it was.
  if (it == files().end()) return engine::Fail(engine::Errorf("failed to open file: {}.json missing", slot));
  *this = it->second;
  return {};
}
engine::Result<void> Data::Save(const std::string& slot) const {
  // Stores a full copy, creating the slot or replacing what it held.
  files()[slot] = *this;
  return {};
}
// Ignores the name and replaces the whole of *out, so nothing of an earlier record survives;
// Snapshot and Backlog end up unset.
engine::Result<void> New(const std::string&, Data* out) {
  *out = Data{};
  out->Inventory = {{"ipod", true}};
  // Makes the optional hold an empty map, which readers can tell from no map at all.
  out->ObjectMap.emplace();
  out->Progress = {"basic", "prologue", ""};
  return {};
}
engine::Result<std::map<int, Slot>> LoadSlotInfos() {
  std::map<int, Slot> out;
  for (auto& [k, v] : files()) {
    // The automatic save has no number and is skipped. Every other key must start with one, since
    // std::stoi throws otherwise: "3" becomes 3.
    if (k != "auto") out[std::stoi(k)] = Slot{v.Progress};
  }
  return out;
}
// Reports success without recording anything, so no marker exists afterwards.
engine::Result<void> WriteAbnormalEnd() { return {}; }
engine::Result<void> DeleteAbnormalEnd() { return {}; }
}  // namespace game::savedata

namespace game::savedata::global {
namespace {
// One value for the whole process, not split by XDG_CONFIG_HOME as the slots are.
std::string route;
}
engine::Result<void> Load() { return {}; }
engine::Result<void> MergeObjectMap(const std::map<std::string, int>&) { return {}; }
std::string GetLastClearedRoute() { return route; }
engine::Result<void> SetLastClearedRoute(const std::string& r) {
  route = r;
  return {};
}
}  // namespace game::savedata::global

namespace game::settings {
engine::Result<void> Load() {
  // Filled by position, so the values must follow the field order of Settings. Every call
  // overwrites whatever was changed since the last one.
  Current() = Settings{true, "ja", 5, 5, "1920x1080", "1920x1080", "speed_normal"};
  return {};
}
}  // namespace game::settings

namespace game::platform {
// Always fails, so callers take their path for a platform that is not there.
engine::Result<void> Init() { return engine::Fail(engine::Errorf("steamworks init failed: not available")); }
engine::Result<void> Update() { return {}; }
void SetAchievement(const std::string&) {}
}  // namespace game::platform

namespace game::util {
bool IsDebug() { return false; }
InitialEntry Initial() { return {"launch", "", "", "initial"}; }
engine::Result<void> LoadUIText(const std::string&) { return {}; }
bool Animation::Update(std::uint64_t) {
  // Moves one frame per call whatever the step: with 3 frames the IDs run 0, 1, 2, 0. The guard
  // avoids a modulo by zero.
  if (frames > 0) currentID = (currentID + 1) % frames;
  return true;
}
void Animation::Draw(engine::Image&, const engine::DrawImageOptions&) const {}
// One frame at index 0 for any folder, so Update keeps the ID at 0: (0 + 1) % 1.
engine::Result<Animation> NewAnimation(std::string_view, int, bool) { return Animation{1, 0}; }
}  // namespace game::util

namespace game::util::debugprint {
void Update() {}
void Add(const std::string&) {}
void Draw(engine::Image&) {}
}  // namespace game::util::debugprint

namespace game::util::input {
void Update() {}
bool UsingGamepad() { return false; }
bool IsGamepadForwardJustPressed() { return false; }
bool IsGamepadForwardJustReleased() { return false; }
}  // namespace game::util::input

namespace game::resource {
namespace {
bool loaded = false;
}
engine::Result<void> Load(const std::string&) {
  // Only the flag changes; the language is ignored and nothing is read.
  loaded = true;
  return {};
}
bool IsLoaded() { return loaded; }
engine::Result<void> MusicPlayer::Update() { return {}; }
MusicPlayer& CurrentMusicPlayer() {
  static MusicPlayer p;
  return p;
}
}  // namespace game::resource

namespace game::fx {
namespace {
bool loaded = false;
}
engine::Result<void> Load() {
  loaded = true;
  return {};
}
bool IsLoaded() { return loaded; }
}  // namespace game::fx

namespace engine {
std::optional<std::string> TakeAudioFault() { return std::nullopt; }
// The NotExist kind lets a caller tell an absent file from one that could not be read.
Result<void> LoadEnvFile(const std::string&) { return Fail(Error("no .env", ErrorKind::NotExist)); }
void SetWindowTitle(const std::string&) {}
void SetWindowPosition(int, int) {}
void SetWindowSize(int, int) {}
void SetWindowIcon(const std::vector<Pixmap>&) {}
void SetFullscreen(bool) {}
void SetCursorHidden(bool) {}
// A fixed size, so full-screen code sees a width of 1920 unless it is overridden.
void MonitorSize(int* w, int* h) { *w = 1920, *h = 1080; }
void SetTPS(int) {}
// Calls Update back to back, with no Draw, Layout or pacing, until it returns an error. A
// termination error is the normal way out and becomes success; any other is passed on. A game that
// never fails never returns from here.
Result<void> RunGame(Game& game) {
  for (;;) {
    if (auto r = game.Update(); !r) {
      if (IsTermination(r.error())) return {};
      return r;
    }
  }
}
void ShowErrorBox(const std::string&, const std::string&) {}
// Succeeds with an empty image for any bytes, so decoding errors cannot be seen through it.
Result<Pixmap> DecodePNG(std::span<const std::uint8_t>) { return Pixmap{}; }
bool IsMouseButtonJustReleased(MouseButton) { return false; }
int MouseButtonPressDuration(MouseButton) { return 0; }
void CursorPosition(double* x, double* y) { *x = *y = 0; }
void GeoM::Scale(double, double) {}
void GeoM::Translate(double, double) {}
}  // namespace engine
