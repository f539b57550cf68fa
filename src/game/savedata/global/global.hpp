// What the game remembers across playthroughs, in global.json of the current
// language's save folder: attempts, night deaths, every object ever owned,
// novel pages and mails ever read, and the last cleared route. Every change
// is written at once; some set store achievements.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "game/resource/ids.hpp"
#include "game/savedata/savedata.hpp"
#include "game/util/timefmt.hpp"

namespace game::savedata::global {

inline constexpr int ALL_NOVELPAGES = 23;
inline constexpr int ALL_MAILS = 7;

struct Global {
  savedata::Version Version;
  util::Time SavedAt;
  Map<resource::FaceID, bool> AttemptMap;
  int NightDeathCount = 0;
  Map<std::string, bool> ObjectMap;  // ObjectMapKey text form
  Map<int, bool> ReadNovelPages;
  Map<std::string, bool> ReadMails;
  Route LastClearedRoute;

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const Global&) const = default;
};

// The file form: indented by two spaces, no final line feed.
std::string Encode(const Global& g);
engine::Result<Global> Decode(std::string_view text);

// Reads global.json of the current save folder. Only a missing file makes a
// new record (written at once); a file that cannot be read or decoded is an
// error and is left as it is.
engine::Result<void> Load();

engine::Result<void> AddDeath();
engine::Result<void> MergeObjectMap(const savedata::ObjectMap& objects);
engine::Result<void> AddReadNovelPage(int page);
engine::Result<void> AddReadMail(const std::string& mail);
engine::Result<void> SaveAttempt(const resource::FaceID& face);
engine::Result<void> SetLastClearedRoute(const Route& route);

// Holds back the record's writes from now on (a loaded game on trial): the
// changes stay in memory. Released with keep, they are written at once
// (together, as one change); without, the record goes back to what it was
// at the hold.
void HoldWrites();
engine::Result<void> ReleaseWrites(bool keep);

Route GetLastClearedRoute();
const Map<std::string, bool>& ObjectMap();

// The record in memory.
const Global& Get();
// Replaces the record in memory without writing it (tests).
void Set(const Global& g);

}  // namespace game::savedata::global
