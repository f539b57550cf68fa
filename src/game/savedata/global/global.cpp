#include "game/savedata/global/global.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "engine/log.hpp"
#include "engine/os.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/savefolder.hpp"
#include "game/util/fileio.hpp"
#include "game/util/jsonenc.hpp"

namespace game::savedata::global {

namespace {

Global& GlobalData() {
  static Global data;
  return data;
}

// The record as this copy last read or wrote it: what it changed since is
// its own, whatever another running copy wrote to the file meanwhile.
Global& Base() {
  static Global base;
  return base;
}

// A hold of the writes: the records as they were, and whether a write waits.
struct WriteHold {
  Global data, base;
  bool pending = false;
};
std::optional<WriteHold>& Hold() {
  static std::optional<WriteHold> hold;
  return hold;
}

std::string GlobalPath() { return (std::filesystem::path(Dir()) / RecordFile).string(); }

constexpr std::string_view kRemedy =
    "it keeps the progress of every playthrough: put back a copy of it if you have one, or mend it (deleted, that "
    "progress starts anew)";

// Marks are only ever added: a key marked in either record stays marked.
template <class K>
void Union(Map<K, bool>& into, const Map<K, bool>& mine) {
  for (const auto& [key, marked] : mine) into.try_emplace(key, false).first->second |= marked;
  if (!mine.IsNull()) into.MarkSet();
}

// The record to write: the file's, as another copy may have left it, with
// what this copy added since base: its marks, the deaths it counted and the
// route when it set one.
Global Merged(Global disk, const Global& mine, const Global& base) {
  Union(disk.AttemptMap, mine.AttemptMap);
  Union(disk.ObjectMap, mine.ObjectMap);
  Union(disk.ReadNovelPages, mine.ReadNovelPages);
  Union(disk.ReadMails, mine.ReadMails);
  const std::int64_t deaths = std::int64_t(disk.NightDeathCount) + mine.NightDeathCount - base.NightDeathCount;
  disk.NightDeathCount = int(std::clamp<std::int64_t>(deaths, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  if (mine.LastClearedRoute != base.LastClearedRoute) disk.LastClearedRoute = mine.LastClearedRoute;
  return disk;
}

engine::Result<void> save() {
  if (auto& hold = Hold()) {
    hold->pending = true;
    return {};
  }
  try {
    if (auto made = MakeDir(); !made) return made;
    Global merged;
    auto changed = util::ChangeWholeFile(GlobalPath(), [&](const std::optional<std::string>& current) -> engine::Result<std::string> {
      merged = GlobalData();
      if (current) {
        auto disk = Decode(*current);
        // Never replaced behind the player's back, not even by a merge.
        if (!disk) return engine::Fail(util::DamagedFileError(GlobalPath(), *current, disk.error(), kRemedy));
        merged = Merged(std::move(*disk), GlobalData(), Base());
      }
      return Encode(merged);
    });
    if (!changed) {
      // In place though not yet durable: the file holds the merge, and the
      // next one must start from it or it adds the same deaths again.
      if (changed.error().Is(engine::ErrorKind::NotDurable)) {
        GlobalData() = merged;
        Base() = std::move(merged);
      }
      return engine::Fail(engine::Wrapf(changed.error(), "failed to write global data"));
    }
    GlobalData() = merged;
    Base() = std::move(merged);
    return {};
  } catch (const std::exception& e) {
    return engine::Fail(engine::Wrapf(engine::Error(e.what()), "failed to write global data"));
  }
}

template <class K>
void PutBoolMap(util::JsonWriter& w, const Map<K, bool>& m) {
  if (m.IsNull()) {
    w.Null();
    return;
  }
  std::map<std::string, bool> sorted;
  for (const auto& [k, v] : m) {
    if constexpr (std::is_same_v<K, int>) {
      sorted[std::to_string(k)] = v;
    } else {
      sorted[k] = v;
    }
  }
  w.BeginObject();
  for (const auto& [k, v] : sorted) {
    w.Key(k);
    w.Bool(v);
  }
  w.EndObject();
}

// Whether a leftover of an interrupted write of the record is whole.
bool IsWholeRecord(std::string_view bytes) { return Decode(bytes).has_value(); }

template <class K>
int CountTrue(const Map<K, bool>& m) {
  int n = 0;
  for (const auto& [k, v] : m) n += v ? 1 : 0;
  return n;
}

}  // namespace

void Global::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "Version", Version, where);
  d.Field(j, "SavedAt", SavedAt, where);
  d.Field(j, "AttemptMap", AttemptMap, where);
  d.Field(j, "NightDeathCount", NightDeathCount, where);
  d.Field(j, "ObjectMap", ObjectMap, where);
  d.Field(j, "ReadNovelPages", ReadNovelPages, where);
  d.Field(j, "ReadMails", ReadMails, where);
  d.Field(j, "LastClearedRoute", LastClearedRoute, where);
}

std::string Encode(const Global& g) {
  util::JsonWriter w(2);
  w.BeginObject();
  w.Key("Version"), w.String(g.Version);
  w.Key("SavedAt"), w.String(util::FormatRFC3339Nano(g.SavedAt));
  w.Key("AttemptMap"), PutBoolMap(w, g.AttemptMap);
  w.Key("NightDeathCount"), w.Int(g.NightDeathCount);
  w.Key("ObjectMap"), PutBoolMap(w, g.ObjectMap);
  w.Key("ReadNovelPages"), PutBoolMap(w, g.ReadNovelPages);
  w.Key("ReadMails"), PutBoolMap(w, g.ReadMails);
  w.Key("LastClearedRoute"), w.String(g.LastClearedRoute);
  w.EndObject();
  return w.Take();
}

engine::Result<Global> Decode(std::string_view text) {
  Global g;
  if (auto r = util::DecodeJson(text, g, "Global"); !r) return engine::Fail(r.error());
  return g;
}

engine::Result<void> Load() {
  if (auto made = MakeDir(); !made) return made;
  CleanDir<IsWholeRecord>();
  auto text = util::ReadWholeFile(GlobalPath());
  if (!text) {
    if (!text.error().Is(engine::ErrorKind::NotExist)) return engine::Fail(text.error());
    Global fresh;
    fresh.Version = std::string(CurrentVersion);
    fresh.SavedAt = util::Now();
    fresh.AttemptMap.SetEmpty();
    fresh.ObjectMap.SetEmpty();
    GlobalData() = fresh;
    Base() = fresh;
    if (auto saved = save(); !saved) return engine::Fail(engine::Wrapf(saved.error(), "failed to save default global data"));
    return {};
  }
  auto decoded = Decode(*text);
  if (!decoded) {
    // The progress of every playthrough: never replaced behind the player's back.
    return engine::Fail(engine::Wrapf(util::DamagedFileError(GlobalPath(), *text, decoded.error(), kRemedy),
                                      "failed to decode json"));
  }
  // A record its own writes could not put back would fail at the first change.
  if (auto fits = CheckWritesBack(GlobalPath(), Encode(*decoded).size(), kRemedy); !fits) return fits;
  GlobalData() = *decoded;
  Base() = std::move(*decoded);
  return {};
}

engine::Result<void> AddDeath() {
  Global& g = GlobalData();
  // A count read from the file may already be at the top: it stays there.
  if (g.NightDeathCount < std::numeric_limits<int>::max()) ++g.NightDeathCount;
  if (g.NightDeathCount > 1) platform::SetAchievement("DIE_TWICE");
  return save();
}

engine::Result<void> MergeObjectMap(const savedata::ObjectMap& objects) {
  Global& g = GlobalData();
  // Only what the object table names: a save can hold any key, and the
  // record would grow with them past what a start reads.
  std::set<std::string> known;
  for (const auto& object : resource::AllObjects()) {
    for (const auto& variant : object.Variants) known.insert(ObjectMapKey{object.ID, variant.ID}.String());
  }
  for (const auto& [key, count] : objects) {
    if (count != 0 && known.count(key.String()) != 0) g.ObjectMap[key.String()] = true;
  }
  if (!g.ObjectMap.empty()) g.ObjectMap.MarkSet();
  // Only a loaded object table can tell that everything is owned.
  bool all = !resource::AllObjects().empty();
  for (const auto& object : resource::AllObjects()) {
    for (const auto& variant : object.Variants) {
      auto it = g.ObjectMap.find(ObjectMapKey{object.ID, variant.ID}.String());
      if (it == g.ObjectMap.end() || !it->second) all = false;
    }
  }
  if (all) platform::SetAchievement("OWN_ALL_OBJECTS");
  return save();
}

engine::Result<void> AddReadNovelPage(int page) {
  Global& g = GlobalData();
  g.ReadNovelPages[page] = true;
  g.ReadNovelPages.MarkSet();
  if (CountTrue(g.ReadNovelPages) > ALL_NOVELPAGES - 1) platform::SetAchievement("READ_ALL_NOVELPAGES");
  return save();
}

engine::Result<void> AddReadMail(const std::string& mail) {
  Global& g = GlobalData();
  g.ReadMails[mail] = true;
  g.ReadMails.MarkSet();
  if (CountTrue(g.ReadMails) > ALL_MAILS - 1) platform::SetAchievement("READ_ALL_MAILS");
  return save();
}

engine::Result<void> SaveAttempt(const resource::FaceID& face) {
  Global& g = GlobalData();
  auto it = g.AttemptMap.find(face);
  if (it != g.AttemptMap.end() && it->second) return {};
  g.AttemptMap[face] = true;
  g.AttemptMap.MarkSet();
  return save();
}

engine::Result<void> SetLastClearedRoute(const Route& route) {
  GlobalData().LastClearedRoute = route;
  return save();
}

void HoldWrites() {
  if (!Hold()) Hold() = WriteHold{GlobalData(), Base(), false};
}

engine::Result<void> ReleaseWrites(bool keep) {
  auto hold = std::exchange(Hold(), std::nullopt);
  if (!hold) return {};
  if (!keep) {
    GlobalData() = std::move(hold->data);
    Base() = std::move(hold->base);
    return {};
  }
  return hold->pending ? save() : engine::Result<void>{};
}

Route GetLastClearedRoute() { return GlobalData().LastClearedRoute; }
const Map<std::string, bool>& ObjectMap() { return GlobalData().ObjectMap; }
const Global& Get() { return GlobalData(); }
void Set(const Global& g) { GlobalData() = g; }

}  // namespace game::savedata::global
