// The progress record of one playthrough, its file form, the save folder with
// its numbered slots and automatic save, the start data of a new game, the
// slot summaries of the system menu and the abnormal-end marker.
#pragma once

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "game/resource/ids.hpp"
#include "game/savedata/scriptkey.hpp"
#include "game/util/jsondec.hpp"
#include "game/util/jsonenc.hpp"
#include "game/util/nullable.hpp"
#include "game/util/timefmt.hpp"

namespace game::savedata {

using Version = std::string;
// "g", "p_atonement" or "p_suicide".
using Route = std::string;

inline constexpr std::string_view CurrentVersion = "0.1.0";
inline constexpr int SLOT_SIZE = 30;
inline constexpr std::string_view AutoSlot = "auto";

template <class T>
using List = util::Nullable<std::vector<T>>;
template <class K, class V>
using Map = util::Nullable<std::map<K, V>>;

struct Item {
  resource::ItemID ID;
  bool IsPresent = false;

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const Item&) const = default;
};

struct Survivor {
  resource::FaceID ID;
  bool IsPresent = false;
  bool IsDead = false;
  int Appeal = 0;
  int Health = 0;
  std::string Variant;  // sprite variant; empty for the normal sprite

  bool IsFull() const { return Appeal >= 50; }
  bool IsInsane() const { return Health <= 0; }
  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const Survivor&) const = default;
};

struct Progress {
  std::string SceneName;
  std::string SceneID;
  std::string Variant;

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const Progress&) const = default;
};

struct ItemEffect {
  resource::FaceID Target;
  int Appeal = 0;

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const ItemEffect&) const = default;
};

struct Snapshot {
  List<Survivor> Survivors;
  List<std::string> KnownCharacters;

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const Snapshot&) const = default;
};

// The letter effect of a day saved part-way, with the karaoke section timer:
// the backlog alone would start a passage again from its first section.
// Present in a file only for a day in progress.
struct DayLetter {
  bool IsSaved = false;  // the file holds it
  std::string Effect;    // "karaoke", "phone" or empty
  std::string Section;   // the karaoke section; empty when none
  int Elapsed = 0;       // ticks into the section

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const DayLetter&) const = default;
};

struct Rovezo {
  int HighScore = 0;
  int Life = 0;
  std::string ID;  // the day whose lives are counted
  bool Cleared = false;

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const Rovezo&) const = default;
};

// An owned collectible: object ID and variant. Text form "<ID>_<Variant>",
// always with the underscore ("omamori_" for no variant).
struct ObjectMapKey {
  resource::ObjectID ID;
  std::string Variant;

  std::string String() const { return ID + "_" + Variant; }
  std::string MarshalText() const { return String(); }
  // Splits at every underscore: the ID is the first part; the variant is the
  // second only when there are exactly two parts.
  void UnmarshalText(std::string_view text);
  static ObjectMapKey Parse(std::string_view text) {
    ObjectMapKey k;
    k.UnmarshalText(text);
    return k;
  }

  auto operator<=>(const ObjectMapKey&) const = default;
};

using ObjectMap = Map<ObjectMapKey, int>;

struct Data;
// Whether the game can resume a record: nothing, or why it cannot.
using PlayableCheck = engine::Result<void> (*)(const Data& record);
namespace playable {
// The game's own check (playable.hpp), which every load applies unless a
// test names another.
engine::Result<void> Check(const Data& record);
}  // namespace playable

struct Data {
  savedata::Version Version;
  util::Time SavedAt;
  List<Item> Inventory;
  List<Survivor> Survivors;
  savedata::ObjectMap ObjectMap;
  savedata::Progress Progress;
  std::string Chapter;
  resource::FaceID PlayerCharacter;
  List<std::string> KnownCharacters;
  Map<std::string, bool> ReadMails;
  Map<std::string, bool> ReadNews;
  Map<int, bool> ReadNovelPages;
  Map<std::string, bool> ReadObjects;
  bool ReadSentMail = false;
  bool ReadIncomingCall = false;
  bool ReadOutgoingCall = false;
  savedata::Rovezo Rovezo;
  savedata::Snapshot Snapshot;
  List<ScriptKey> Backlog;
  savedata::ItemEffect EffectInQueue;
  // The effect each give of the backlog queued, in backlog order: a reaction
  // label naming "other" does not tell which item was given. Written only
  // when not empty.
  List<ItemEffect> Gives;
  savedata::DayLetter Letter;

  // Fills the record from the slot file ("1" to "30" or "auto"). A record
  // the check refuses is an error too (the record keeps what was read); a
  // null check takes any record that decodes. bytes, when given, gets the
  // file's content as read.
  engine::Result<void> Load(std::string_view slot, PlayableCheck playable = playable::Check, std::string* bytes = nullptr);
  // Writes this record, stamped with the time and the current version, as the
  // slot file; the record itself is not changed.
  engine::Result<void> Save(std::string_view slot) const;
  // Brings a record of version "0.0.1" up to the current form.
  engine::Result<void> Migrate();

  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
  bool operator==(const Data&) const = default;
};

// The file form: compact JSON and one line feed.
std::string Encode(const Data& data);
// Decodes into the record (keys missing from the text leave fields as they
// are); on a failure the record keeps what was decoded.
engine::Result<void> Decode(std::string_view text, Data& data);

// A new record from the start data "data/<name>.json" of the asset tree. The
// record comes back even when reading it failed.
std::pair<Data, engine::Result<void>> New(std::string_view name);

// The save folder of the current language.
std::string Dir();

// Makes the save folder with its parents when missing.
engine::Result<void> MakeDir();

// Whether the text names a slot: "auto" or 1 to 30.
bool IsValidSlotName(std::string_view slot);

// The slot's file in the save folder.
std::string SlotPath(std::string_view slot);

// Summary of one slot file.
struct Slot {
  savedata::Version Version;
  savedata::Progress Progress;
  List<Survivor> Survivors;
  List<std::string> KnownCharacters;
  util::Time SavedAt;
  // Why Load would refuse the file; empty when it can be loaded.
  std::string NotLoadable;

  bool CanLoad() const { return NotLoadable.empty(); }
};

// Notes that the slot's file, holding these bytes, passed the check but its
// scene failed as it was resumed (`why`): while the file holds the same
// bytes, every later load and slot list of this run refuses it as the check
// refuses. Returns the refusal.
engine::Error NoteFailedResumption(std::string_view slot, const std::string& bytes, const std::string& why);

// The summaries of the numbered slots that hold a file. A file that Load
// would refuse (it cannot be read or decoded, or the check refuses it) is
// logged and listed as not loadable, with what could be read of it; it is
// not touched.
engine::Result<std::map<int, Slot>> LoadSlotInfos(PlayableCheck playable = playable::Check);

// The label of a progress from the "menu" interface texts.
std::string GetLocalizedProgress(const Progress& progress);

Route GetRoute(const ObjectMap& objects);

// Scolds of one night attempt.
using ScoldStatus = int;
inline constexpr ScoldStatus ScoldStatusYellow = 0;
inline constexpr ScoldStatus ScoldStatusRed = 1;

class Scolds : public std::map<resource::ScoldReason, ScoldStatus> {
 public:
  void Add(const resource::ScoldReason& reason);
};

// The abnormal-end marker in the save folder. It is held while it is
// written: while a preface asks about it (another copy's), the answer would
// remove this end with the one asked about, and the write fails (kind
// Busy); the caller keeps the run's mark for a later start. While this
// run's own preface asks about it, it is there: nothing is written.
engine::Result<void> WriteAbnormalEnd();
// The same in the given save folder (that of any language).
engine::Result<void> WriteAbnormalEndIn(const std::string& folder);
// The preface's look: whether an end is to be asked about in the save
// folder, that is the marker, or the marks of runs that ended unseen beside
// an automatic save (where the marker could not be written). What is found
// is held for this run until the answer (DeleteAbnormalEnd) or the run's
// end (EndRun, or its process ending, which leave it for the next start):
// no other copy's preface asks about it meanwhile. A marker another copy's
// preface holds, and a failed check, are logged; they ask nothing here.
bool ClaimAbnormalEnd();
// The answer: what this run's preface holds goes (the marker through its
// hold, and the marks). Without a claim, the marker in the save folder goes.
engine::Result<void> DeleteAbnormalEnd();
// Lets go of what this run's preface holds, unanswered (the run's end): it
// stays for the next start.
void LetAbnormalEndGo();
engine::Result<bool> CheckAbnormalEnd();

}  // namespace game::savedata
