// Temporary stand-ins for packages still being written elsewhere. Each block
// goes away as soon as the real package is merged; nothing else may include
// this file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"

namespace game::savedata {
// Where a play stands. New fills it by position, so the order of the three strings matters.
struct Progress {
  std::string SceneName, SceneID, Variant;
};
struct Item {
  std::string ID;
  // False unless set, so an item listed by ID alone does not count as present.
  bool IsPresent = false;
};
struct ItemEffect {
  std::string Target;
  int Appeal = 0;
};
struct Survivor {
  std::string ID;
};
// Each list is optional, which keeps "nothing was recorded" apart from "recorded, and empty".
struct Snapshot {
  std::optional<std::vector<Survivor>> Survivors;
  std::optional<std::vector<std::string>> KnownCharacters;
};
// What a menu needs to know of a save: its progress, without the rest of the record.
struct Slot {
  Progress progress;
};
// The whole record of one play. It is copied by value into and out of the slots, so a loaded
// record shares nothing with the stored one.
struct Data {
  std::vector<Item> Inventory;
  std::optional<std::map<std::string, int>> ObjectMap;
  // The type is qualified because the member has the same name, which hides the type inside the
  // struct.
  savedata::Progress Progress;
  savedata::Snapshot Snapshot;
  std::optional<std::vector<std::string>> Backlog;
  ItemEffect EffectInQueue;
  // Replaces every field on success, so changes not yet saved are lost.
  engine::Result<void> Load(const std::string& slot);
  engine::Result<void> Save(const std::string& slot) const;
};
// out must point to a record: it is written without a null check.
engine::Result<void> New(const std::string& name, Data* out);
// Keyed by slot number in ascending order; the automatic save is left out.
engine::Result<std::map<int, Slot>> LoadSlotInfos();
engine::Result<void> WriteAbnormalEnd();
engine::Result<void> DeleteAbnormalEnd();
}  // namespace game::savedata

namespace game::savedata::global {
engine::Result<void> Load();
engine::Result<void> MergeObjectMap(const std::map<std::string, int>& objects);
// Empty until SetLastClearedRoute has been called in this process.
std::string GetLastClearedRoute();
engine::Result<void> SetLastClearedRoute(const std::string& route);
}  // namespace game::savedata::global

namespace game::settings {
engine::Result<void> Load();
}

namespace game::platform {
engine::Result<void> Init();
engine::Result<void> Update();
void SetAchievement(const std::string& name);
}  // namespace game::platform

namespace game::util {
bool IsDebug();
// Names the first scene and the save data to start from. Initial fills it by position, so the
// field order must stay.
struct InitialEntry {
  std::string SceneName, ID, Variant, SaveData;
};
InitialEntry Initial();
engine::Result<void> LoadUIText(const std::string& lang);
}  // namespace game::util

namespace game::util::debugprint {
void Update();
void Add(const std::string& line);
void Draw(engine::Image& screen);
}  // namespace game::util::debugprint

namespace game::util::input {
void Update();
bool UsingGamepad();
bool IsGamepadForwardJustPressed();
bool IsGamepadForwardJustReleased();
}  // namespace game::util::input

namespace game::util {
// A frame counter without pictures. While frames is above 0, Update keeps currentID from 0 to
// frames - 1; at 0 frames the ID does not move.
class Animation {
 public:
  bool Update(std::uint64_t step);
  void Draw(engine::Image& screen, const engine::DrawImageOptions& opts) const;
  int CurrentID() const { return currentID; }
  int frames = 0;
  int currentID = 0;
};
// The folder, the ticks per frame and the loop flag have no effect here: each call gives the same
// single-frame animation.
engine::Result<Animation> NewAnimation(std::string_view folder, int tpf, bool loop);
}  // namespace game::util

namespace game::resource {
engine::Result<void> Load(const std::string& lang);
// False until Load has run once, and true from then on.
bool IsLoaded();
struct MusicPlayer {
  engine::Result<void> Update();
};
// The same player on every call, created on the first; the reference stays valid until static
// objects are destroyed.
MusicPlayer& CurrentMusicPlayer();
}  // namespace game::resource

namespace game::fx {
engine::Result<void> Load();
bool IsLoaded();
}  // namespace game::fx

namespace engine {
// Empty when the audio thread has raised no fault, which is the only answer given here.
std::optional<std::string> TakeAudioFault();
Result<void> LoadEnvFile(const std::string& path);
}

namespace game::windowstate::confirmstate {
struct Confirm {
  std::string Value;
  std::string ID;
};
}  // namespace game::windowstate::confirmstate

namespace game::windowstate::menustate {
struct Menu {
  // Has the same shape as the result of LoadSlotInfos, with slot numbers as keys.
  std::map<int, savedata::Slot> Slots;
  int LoadSlot = 0;
  int SaveSlot = 0;
};
}  // namespace game::windowstate::menustate
